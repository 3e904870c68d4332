#pragma once
#include <QString>

// The icon file of a content type code: 1 "ic_pdf.ico", 2 and 10 "ic_pdf_lock.ico",
// 3 "ic_xmdf_s.tiff", any other none (empty).
class ContentsTypeIcon final {
public:
    static QString name(int typeCode);
    // The same for the type code as decimal text; none for text that is not a number.
    static QString name(const QString& typeCode);
    static constexpr const char* kSalesIcon = "cart.tif";
};
