// Hostile Flate data: every decoding stays within a budget set by what the stream is for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QNPdfLib/Exception.h"
#include "tests/support/pdf/FlateBomb.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjName.h"
#include "tests/support/pdf/PdfWriter.h"
#include "tests/support/PeakMemory.h"
#include "tests/unit/pdf/RaisedText.h"
#include "tests/support/ScopedTempDir.h"

using namespace QNPdfLib;

namespace {
// A file whose cross-reference stream, /Filter [/FlateDecode /FlateDecode], inflates to about
// a gigabyte although three entries of four bytes are all it may hold.
std::string chainedFlatePdf()
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog>>");
    const std::string data = FlateBomb::twoStages(std::size_t{1} << 30);
    const std::size_t at = pdf.raw("2 0 obj\n<</Type/XRef/Size 3/W[1 2 1]/Root 1 0 R/Filter[/FlateDecode/FlateDecode]"
                                   "/Length " +
                                   std::to_string(data.size()) + ">>stream\n" + data + "\nendstream\nendobj\n");
    pdf.raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return pdf.bytes();
}

TEST(StreamBudget, InflateStreamsWithinItsCapacityAndRefusesTrailingData)
{
    const std::string text(300000, 'a');
    const BinaryData packed = Deflate(BinaryData(text));
    EXPECT_EQ(Inflate(packed, 300000).GetDataByString(), text) << "exactly the capacity fits";
    EXPECT_EQ(raised([&] { Inflate(packed, 299999); }), "zlib uncompress : error:-5");
    const std::string packedText = packed.GetDataByString();
    EXPECT_EQ(Inflate(BinaryData(packedText + "\r\n"), 300000).GetDataByString(), text) << "an end of line may follow";
    EXPECT_EQ(raised([&] { Inflate(BinaryData(packedText + "more"), 300000); }), "zlib uncompress : error:-3");
    EXPECT_EQ(raised([&] { Inflate(BinaryData(packedText.substr(0, packedText.size() / 2)), 300000); }),
              "zlib uncompress : error:-3")
        << "a stream cut short";
    EXPECT_EQ(Inflate(Deflate(BinaryData()), 0).GetDataSize(), 0u);
}

TEST(StreamBudget, ChainedFlateCrossReferenceStreamIsRefusedWithoutInflatingIt)
{
    ScopedTempDir dir;
    writeFile(dir.file("bomb.pdf"), chainedFlatePdf());
    ASSERT_LT(readFile(dir.file("bomb.pdf")).size(), 8u << 20);
    const PeakMemory memory;
    PdfFileOperator pdf;
    EXPECT_EQ(raised([&] { pdf.open(dir.file("bomb.pdf"), DataProviderMemoryMapFile); }), "zlib uncompress : error:-5");
    if (const auto growth = memory.growthKiB()) {
        EXPECT_LT(*growth, 32 * 1024) << "KiB of peak memory beyond what the process held before";
    }
}

TEST(StreamBudget, EveryFilterStageKeepsToTheBudget)
{
    auto dict = makePdfObj<PdfObjDictionary>(0, 0);
    auto filters = makePdfObj<PdfObjArray>(0, 0);
    filters->pushObj(makePdfObj<PdfObjName>(0, 0, "FlateDecode"));
    filters->pushObj(makePdfObj<PdfObjName>(0, 0, "ASCII85Decode"));
    dict->setObj(makePdfObj<PdfObjName>(0, 0, "Filter"), filters);
    PdfFileOperator pdf;
    BinaryData data = Deflate(BinaryData(std::string(4000, 'z') + "~>")); // 16000 zero bytes
    EXPECT_EQ(raised([&] { pdf.processStreamFilter(dict, data, 10000); }),
              "PdfFileOperator::processStreamFilter : decoded data exceed their budget.");
    data = Deflate(BinaryData(std::string(4000, 'z') + "~>"));
    pdf.processStreamFilter(dict, data, 16000);
    EXPECT_EQ(data.GetDataSize(), 16000u);

    for (int i = 0; i < 8; ++i) {
        filters->pushObj(makePdfObj<PdfObjName>(0, 0, "FlateDecode"));
    }
    EXPECT_EQ(raised([&] { pdf.processStreamFilter(dict, data, 16000); }),
              "PdfFileOperator::processStreamFilter : too many filters.");
}
} // namespace
