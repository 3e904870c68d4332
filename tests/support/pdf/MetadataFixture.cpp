/*
 * Builds a one-page PDF from fields a test may change first. The cross-reference table comes last
 * because it needs the offsets PdfWriter noted for the objects.
 */
#include "tests/support/pdf/MetadataFixture.h"

#include "tests/support/pdf/PdfWriter.h"

std::string MetadataFixture::bytes() const
{
    PdfWriter pdf;
    pdf.raw(before);
    pdf.object(1, std::string("<</Type/Catalog/Pages 2 0 R") + (xmp ? "/Metadata 3 0 R" : "") + ">>");
    pdf.object(2, "<</Type/Pages/Kids[4 0 R]/Count 1>>");
    // With a null xmp object 3 is not written, and the table lists it as free.
    if (xmp) {
        const std::string packet(xmp);
        pdf.object(3, "<</Type/Metadata/Subtype/XML/Length " + std::to_string(packet.size()) + ">>stream\n" + packet +
                          "\nendstream");
    }
    pdf.object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
    pdf.object(5, info);
    pdf.classicSection(0, 6, "<</Size 6/Root 1 0 R/Info 5 0 R" + (id.empty() ? "" : "/ID[" + id + "]") + ">>");
    return pdf.bytes();
}
