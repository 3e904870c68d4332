#pragma once
#include <QtGlobal>

// How the built-in display scales its pages: fitted to the view (the whole page, or its width) or
// at a scale the reader chose (1 = actual size).
struct PageZoom {
    enum class Mode { FitPage, FitWidth, Scale };

    static PageZoom fitPage() { return {}; }
    static PageZoom fitWidth() { return {Mode::FitWidth, 1}; }
    static PageZoom atScale(qreal scale) { return {Mode::Scale, scale}; }
    bool operator==(const PageZoom&) const = default;

    Mode mode = Mode::FitPage;
    qreal scale = 1; // used by Mode::Scale only
};
