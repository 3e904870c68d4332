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

// The peak-memory checks below read the process's high-water mark. AddressSanitizer keeps freed
// blocks in a quarantine (256 MB by default), so every block allocated after a fresh start would
// count towards that mark as if all were alive at once; a quarantine of 32 MB still catches the use
// of a recently freed block and leaves the mark to what the reader holds.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}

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
              "ASCII85Decode : decoded data exceed their budget.");
    data = Deflate(BinaryData(std::string(4000, 'z') + "~>"));
    pdf.processStreamFilter(dict, data, 16000);
    EXPECT_EQ(data.GetDataSize(), 16000u);

    for (int i = 0; i < 8; ++i) {
        filters->pushObj(makePdfObj<PdfObjName>(0, 0, "FlateDecode"));
    }
    EXPECT_EQ(raised([&] { pdf.processStreamFilter(dict, data, 16000); }),
              "PdfFileOperator::processStreamFilter : too many filters.");
}

// A cross-reference stream with rows for objects 0 to 3 (W [1 4 1], uncompressed unless `filter`
// says otherwise), a /Size written over eight digits that the caller sets, and padding that makes
// the file `fileSize` bytes long.
std::string declaredSizePdf(std::size_t fileSize, bool withIndex, const std::string& filter = "",
                            const std::string& encodedRows = "")
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.raw("% padding\n");
    std::string rows(6, '\0');
    for (int n = 1; n <= 3; ++n) {
        rows += '\x01';
        const std::size_t at = n == 3 ? 0 : pdf.offsetOf(n);
        for (int shift = 24; shift >= 0; shift -= 8) {
            rows += static_cast<char>((at >> shift) & 0xFF);
        }
        rows += '\0';
    }
    const std::string data = filter.empty() ? rows : encodedRows;
    std::string tail = "3 0 obj\n<</Type/XRef/Size SSSSSSSS" + std::string(withIndex ? "/Index[0 4]" : "") +
                       "/W[1 4 1]/Root 1 0 R/ID[<0a0b><0a0b>]" + filter + "/Length " + std::to_string(data.size()) +
                       ">>stream\n" + data + "\nendstream\nendobj\n";
    std::string bytes = pdf.bytes();
    const std::size_t padding = fileSize - bytes.size() - tail.size() - 40;
    for (std::size_t i = 0; i < padding; i += 64) {
        bytes += std::string(std::min<std::size_t>(63, padding - i - 1), 'x') + "\n";
    }
    const std::size_t xrefAt = bytes.size();
    // Object 3's own row names its offset.
    const std::size_t rowOf3 = tail.find(">>stream\n") + 9 + (filter.empty() ? 18 : 0);
    if (filter.empty()) {
        for (int i = 0, shift = 24; shift >= 0; ++i, shift -= 8) {
            tail[rowOf3 + 1 + i] = static_cast<char>((xrefAt >> shift) & 0xFF);
        }
    }
    bytes += tail + "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    bytes.replace(bytes.find("SSSSSSSS"), 8, std::to_string(bytes.size()));
    return bytes;
}

// /Size used to size the table: a 64 MB file declaring as many objects took 1.6 GB. The table now
// holds what the sections list, whatever /Size says: peak memory stays within a few times the file.
TEST(StreamBudget, DeclaredSizeSizesNothing)
{
    ScopedTempDir dir;
    const std::size_t fileSize = 16u << 20;
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with /Index [0 4]" : "without /Index");
        writeFile(dir.file("size.pdf"), declaredSizePdf(fileSize, withIndex));
        ASSERT_GT(readFile(dir.file("size.pdf")).size(), fileSize - 1024);
        const PeakMemory memory;
        PdfFileOperator pdf;
        if (withIndex) {
            pdf.open(dir.file("size.pdf"), DataProviderMemoryMapFile);
            EXPECT_FALSE(pdf.tableRebuilt());
            EXPECT_EQ(pdf.xrefTable().size(), 4u);
            EXPECT_EQ(pdf.getCatalogDictionary()->objNumber(), 1u);
            EXPECT_EQ(pdf.getFileID()[0], "0a0b");
        } else {
            // Rows for four objects cannot list sixteen million: a damaged file, refused.
            EXPECT_EQ(raised([&] { pdf.open(dir.file("size.pdf"), DataProviderMemoryMapFile); }),
                      "PdfFileOperator::getOneXrefAndTrailer : cross-reference stream data too short for /Index "
                      "and /W.");
        }
        // The file is mapped and read in pieces; under AddressSanitizer freed pieces stay resident.
        if (const auto growth = memory.growthKiB()) {
            EXPECT_LT(*growth, 4 * 16 * 1024) << "KiB of peak memory beyond what the process held before";
        }
    }
}

// ASCII85 output was made whole before its size was checked: "z" gives four bytes for one.
TEST(StreamBudget, Ascii85IsCountedBeforeItIsDecoded)
{
    ScopedTempDir dir;
    const std::string zeros(8u << 20, 'z'); // 32 MiB once decoded
    writeFile(dir.file("a85.pdf"), declaredSizePdf(12u << 20, true, "/Filter/ASCII85Decode", zeros + "~>"));
    const PeakMemory memory;
    PdfFileOperator pdf;
    EXPECT_EQ(raised([&] { pdf.open(dir.file("a85.pdf"), DataProviderMemoryMapFile); }),
              "ASCII85Decode : decoded data exceed their budget.");
    if (const auto growth = memory.growthKiB()) {
        EXPECT_LT(*growth, 4 * 12 * 1024) << "KiB of peak memory beyond what the process held before";
    }
}
} // namespace
