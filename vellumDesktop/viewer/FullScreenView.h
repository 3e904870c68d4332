#pragma once
#include <QPdfView>

#include "viewer/FullScreenMode.h"

class QPdfDocument;

// The web display: the content file shown whole, page after page, as a browser's PDF handler
// shows a file given its path. It always takes the keyboard focus. Escape and F11 toggle its own
// full-screen mode, Home and End go to the first and last page; other keys scroll as usual.
// Main thread only.
class FullScreenView final : public QPdfView {
    Q_OBJECT
public:
    explicit FullScreenView(QWidget* parent = nullptr);
    ~FullScreenView() override;

    // Shows the PDF file at the path; a file it cannot read shows an empty view.
    void loadFile(const QString& path);
    // Shows nothing: the document is closed.
    void loadEmptyPage();
    QPdfDocument* pdfDocument() const { return m_document; }
    // The page at the top of the view (counted from 0).
    int currentPage() const;
    // Scrolls to the top of the page, clamped to the document; nothing without pages.
    void goToPage(int page);

    // Full-screen mode on the screen of the view's window.
    void fullScreenEnable() { m_fullScreen.enter(); }
    void fullScreenDisable() { m_fullScreen.leave(); }
    bool isInFullScreenMode() const { return m_fullScreen.isActive(); }

signals:
    // Escape or F11 was pressed and full-screen mode toggled; the overlay is to be hidden.
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPdfDocument* m_document;
    FullScreenMode m_fullScreen{this};
};
