/*
 * Writes small PDF files byte by byte, opens them through PdfFileOperator (once through PdfFile)
 * and checks the cross-reference table, trailer and objects that come out. A PdfWriter collects
 * objects and sections and remembers offsets, the fixture saves its bytes into a temporary
 * directory, and the one operator in the fixture opens the result. Expected offsets come from the
 * writer, so table entries are compared with where the bytes really stand. Failures are compared
 * by the first line of the raised error. Several tests open file after file on the same operator,
 * so each open has to replace what the previous one left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfFile.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "tests/support/pdf/PdfWriter.h"
#include "tests/unit/pdf/RaisedText.h"
#include "tests/support/ScopedTempDir.h"

using namespace QNPdfLib;
using namespace std::string_literals;

namespace {
// The same sixteen bytes twice: kId is the hex string as written into a file, kIdText is what
// getFileID returns for it, without the angle brackets.
const std::string kId = "<000102030405060708090a0b0c0d0e0f>";
const std::string kIdText = "000102030405060708090a0b0c0d0e0f";
const std::string kXmp = "<?xpacket begin=''?><x:xmpmeta/><?xpacket end='w'?>";

std::string metadataBody(const std::string& packet)
{
    // /Length counts the packet alone. The line break after the stream keyword and the one before
    // endstream are not part of it, which is why the tests can compare dataLength() with the
    // packet size.
    return "<</Type/Metadata/Subtype/XML/Length " + std::to_string(packet.size()) + ">>stream\n" + packet +
           "\nendstream";
}

// Catalog 1, pages 2, metadata 3, one classic table.
PdfWriter classicFile(const std::string& trailerExtra = "/ID[" + kId + kId + "]")
{
    PdfWriter pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.object(3, metadataBody(kXmp));
    // Start 0 and count 4 cover the free entry 0 and objects 1 to 3. The extra text lands inside
    // the trailer dictionary, so a caller can replace or drop the /ID.
    pdf.classicSection(0, 4, "<</Size 4/Root 1 0 R" + trailerExtra + ">>");
    return pdf;
}

// Gives each test its own directory and operator. Members are destroyed in reverse order, so the
// operator goes before the directory that holds the file it has open.
class PdfFileOperatorTest : public ::testing::Test {
protected:
    // Overwrites t.pdf and returns the fixture's own operator, not a new one. A reference kept
    // from an earlier call therefore shows the newest file after the next open.
    PdfFileOperator& open(const PdfWriter& pdf, DataProviderType type = DataProviderMemoryMapFile)
    {
        pdf.save(m_dir.file("t.pdf"));
        m_operator.open(m_dir.file("t.pdf"), type);
        return m_operator;
    }
    // Takes raw bytes because a damaged file cannot be put together from the writer's sections.
    // Returns "(nothing raised)" when the open succeeds, so a case that wrongly passes shows up as
    // a text mismatch.
    std::string openRaises(const std::string& bytes)
    {
        writeFile(m_dir.file("bad.pdf"), bytes);
        return raised([&] { m_operator.open(m_dir.file("bad.pdf"), DataProviderMemoryMapFile); });
    }

    ScopedTempDir m_dir;
    PdfFileOperator m_operator;
};

TEST_F(PdfFileOperatorTest, ClassicTableThroughEitherProvider)
{
    const PdfWriter pdf = classicFile();
    ASSERT_LT(pdf.bytes().size(), 1024u); // startxref lies near the start of the file
    for (DataProviderType type : {DataProviderFile, DataProviderMemoryMapFile}) {
        PdfFileOperator& op = open(pdf, type);
        EXPECT_EQ(op.xrefTable().size(), 4u);
        const PdfObjPtr<PdfObjDictionary> catalog = op.getCatalogDictionary();
        EXPECT_EQ(catalog->objNumber(), 1u);
        EXPECT_EQ(catalog->getObjName("Type")->name(), "Catalog");
        EXPECT_EQ(op.getFileID(), (std::vector<std::string>{kIdText, kIdText}));
        const PdfObjPtr<PdfObjStream> xmp = op.getXmpMetaDataStream();
        // A stream object starts at its stream keyword, not at its dictionary, so the expected
        // value is the object's offset plus the distance to the first "stream" in its body.
        EXPECT_EQ(xmp->startOffset(), pdf.offsetOf(3) + pdf.bytes().substr(pdf.offsetOf(3)).find("stream"));
        // The four bytes skipped are "3 0 ", so the indirect object's start is its obj keyword.
        EXPECT_EQ(op.getIndirectObj(3, 0)->startOffset(), pdf.offsetOf(3) + 4);
        op.close();
        EXPECT_FALSE(op.isOpen());
        EXPECT_EQ(catalog->getObjName("Type")->name(), "Catalog"); // objects outlive the file
    }
}

// The same file is opened twice on one PdfFile without a close in between. The first provider has
// no memory image to hand out and raises; the second exposes the whole file, byte for byte.
TEST_F(PdfFileOperatorTest, MemoryMapImageOnlyForTheMapProvider)
{
    const PdfWriter pdf = classicFile();
    PdfFile file;
    pdf.save(m_dir.file("t.pdf"));
    file.open(m_dir.file("t.pdf"), DataProviderFile);
    EXPECT_EQ(raised([&] { file.getMemoryMapFileInfo(); }),
              "PdfFileOperator::getMemoryMapFileInfo : provider type must be DataProviderMemoryMapFile.");
    file.open(m_dir.file("t.pdf"), DataProviderMemoryMapFile);
    const auto [data, size] = file.getMemoryMapFileInfo();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), pdf.bytes());
    EXPECT_EQ(file.getFileID()[0], kIdText);
}

TEST_F(PdfFileOperatorTest, IncrementalUpdateKeepsTheNewerEntry)
{
    PdfWriter pdf = classicFile();
    // Must be read before object 3 is written again, because offsetOf(3) gives the newer copy from
    // then on.
    const std::size_t oldOffset = pdf.offsetOf(3);
    const std::string xmp2 = "<x:xmpmeta>second</x:xmpmeta>";
    pdf.object(3, metadataBody(xmp2));
    // The first match is the table itself. "startxref\n" also ends in these letters, but it comes
    // after the table.
    const std::size_t firstTable = pdf.bytes().find("xref\n");
    // The update lists object 3 alone (start 3, count 1). Entries 0 to 2 can only come through
    // /Prev, which must hold the offset of the older table's xref keyword.
    pdf.classicSection(3, 1, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]/Prev " + std::to_string(firstTable) + ">>");
    PdfFileOperator& op = open(pdf);
    ASSERT_EQ(op.xrefTable().size(), 4u);
    EXPECT_EQ(op.xrefTable().entry(3).offset, static_cast<std::int32_t>(pdf.offsetOf(3)));
    EXPECT_NE(op.xrefTable().entry(3).offset, static_cast<std::int32_t>(oldOffset));
    EXPECT_EQ(op.xrefTable().entry(1).kind, 'n'); // from the older section
    // The two packets differ in length, so the size shows which copy of object 3 was read.
    EXPECT_EQ(op.getXmpMetaDataStream()->dataLength(), xmp2.size());
    EXPECT_TRUE(op.trailer()->existObj("Prev")); // the newest trailer is the file's
}

TEST_F(PdfFileOperatorTest, PrevChainThatLoopsBackStops)
{
    PdfWriter pdf;
    pdf.object(1, "<</Type/Catalog>>");
    // Taken just before the section is written, so it is the section's own offset. /Prev then
    // names the section it stands in, and a reader that did not notice a repeated offset would
    // never finish.
    const std::size_t at = pdf.bytes().size();
    pdf.classicSection(0, 2, "<</Size 2/Root 1 0 R/Prev " + std::to_string(at) + ">>");
    EXPECT_EQ(open(pdf).getCatalogDictionary()->objNumber(), 1u);
}

TEST_F(PdfFileOperatorTest, CrossReferenceStreamWithW121)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog/Metadata 3 0 R>>");
    pdf.object(3, metadataBody(kXmp));
    // The list gives the entry type of objects 0 to 4: 0 is free, 1 is stored at an offset, 2 is
    // kept in an object stream. Object 4 is the cross-reference stream, which lists itself, hence
    // five entries. The second ID differs from the first to show that both are read in order.
    pdf.xrefStream(4, {0, 1, 2, 1, 1}, "/Root 1 0 R/ID[" + kId + "<ff>]");
    PdfFileOperator& op = open(pdf);
    ASSERT_EQ(op.xrefTable().size(), 5u);
    EXPECT_EQ(op.xrefTable().entry(0).offset, -1);
    EXPECT_EQ(op.xrefTable().entry(1).offset, static_cast<std::int32_t>(pdf.offsetOf(1)));
    EXPECT_EQ(op.xrefTable().entry(1).kind, 'n');
    EXPECT_EQ(op.xrefTable().entry(2).offset, -1); // kept in an object stream: no offset of its own
    EXPECT_EQ(op.xrefTable().entry(2).kind, 'c');
    EXPECT_EQ(op.getCatalogDictionary()->objNumber(), 1u);
    EXPECT_EQ(op.getFileID(), (std::vector<std::string>{kIdText, "ff"}));
    EXPECT_EQ(op.getXmpMetaDataStream()->dataLength(), kXmp.size());
    // An object that lives in an object stream has no body in the file.
    EXPECT_EQ(raised([&] { op.getIndirectObj(2, 0); }), "IFileIO::find : invalid parameter.");
}

TEST_F(PdfFileOperatorTest, ClassicUpdateOnTopOfACrossReferenceStream)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog>>");
    // The offset of the stream's object is kept because the classic trailer below names it in
    // /Prev, so one chain joins both kinds of section.
    const std::size_t streamAt = pdf.xrefStream(2, {0, 1, 1}, "/Root 1 0 R");
    pdf.object(1, "<</Type/Catalog/Metadata 3 0 R>>");
    pdf.object(3, metadataBody(kXmp));
    pdf.classicSection(1, 3, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]/Prev " + std::to_string(streamAt) + ">>");
    PdfFileOperator& op = open(pdf);
    EXPECT_EQ(op.xrefTable().entry(2).offset, static_cast<std::int32_t>(streamAt)); // known only to the stream
    // Only the second copy of object 1 has /Metadata. Finding the stream proves that the classic
    // section's entry won over the older one.
    EXPECT_EQ(op.getXmpMetaDataStream()->dataLength(), kXmp.size());
}

// Generated files often carry a comment inside the trailer or an object's dictionary; it is white
// space, whatever it holds (numbers, names, an unclosed parenthesis).
TEST_F(PdfFileOperatorTest, CommentsAreWhiteSpaceInTrailersObjectsAndBetweenSections)
{
    PdfWriter file;
    // The comment holds a complete reference and an unclosed parenthesis. Read as tokens, they
    // would put stray values among the dictionary's keys or start a string that swallows
    // /Metadata.
    file.object(1, "<</Type/Catalog % the catalog, 2 0 R (first draft\n/Metadata 3 0 R>>");
    file.object(3, metadataBody(kXmp));
    // The first comment carries a false /Root 9 0 R before the real one, the second ends in a lone
    // carriage return, and the third stands between the two ID strings.
    file.classicSection(0, 4,
                        "<< % written by a generator 1.0 /Root 9 0 R (beta\n/Size 4 /Root 1 0 R\n"
                        "% the file ID follows\r/ID[" +
                            kId + " %1\n" + kId + "]>>");
    PdfFileOperator& op = open(file);
    // Checked first because a reader that gave up on the table could still find the objects by
    // rebuilding it, and the checks below would then pass for the wrong reason.
    EXPECT_FALSE(op.tableRebuilt());
    EXPECT_EQ(op.getCatalogDictionary()->objNumber(), 1u);
    EXPECT_EQ(op.getFileID(), (std::vector<std::string>{kIdText, kIdText}));
    EXPECT_EQ(op.getXmpMetaDataStream()->dataLength(), kXmp.size());

    // Comment lines where a section begins and before the trailer keyword.
    std::string bytes = file.bytes();
    const std::size_t trailer = bytes.rfind("trailer");
    // The trailer lies behind the start of the section, so this insertion moves neither the
    // section nor the objects, and the number after startxref stays right.
    bytes.insert(trailer, "% end of the table\n");
    // Searched after the insertion above, which shifted this keyword. Ten is the length of
    // "startxref\n", so the position is the first digit of the offset, and stoul stops at the line
    // break behind the number.
    const std::size_t startxref = bytes.rfind("startxref\n") + 10;
    const std::size_t section = std::stoul(bytes.substr(startxref));
    bytes.insert(section, "% the table\n"); // startxref now points at the comment
    writeFile(m_dir.file("c.pdf"), bytes);
    m_operator.open(m_dir.file("c.pdf"), DataProviderMemoryMapFile);
    EXPECT_FALSE(m_operator.tableRebuilt());
    EXPECT_EQ(m_operator.getCatalogDictionary()->objNumber(), 1u);
}

TEST_F(PdfFileOperatorTest, LookupFailures)
{
    PdfWriter noMeta;
    noMeta.object(1, "<</Type/Catalog>>");
    noMeta.classicSection(0, 2, "<</Size 2/Root 1 0 R>>");
    PdfFileOperator& op = open(noMeta);
    EXPECT_EQ(raised([&] { op.getXmpMetaDataStream(); }), " : /Metadata is not found.");
    EXPECT_EQ(raised([&] { op.getFileID(); }), " : /ID is not found.");
    // The table holds objects 0 and 1, so number 2 is the first one outside it.
    EXPECT_EQ(raised([&] { op.getIndirectObj(2, 0); }), "PdfFileOperator::getIndirectObj : invlaid object-number");
    // /Size is a number and a name is asked for. The 2 in the message is the kind that was found.
    EXPECT_EQ(raised([&] { op.getObjFromDict(op.trailer(), "Size", PdfObj::Name, false); }), " : invalid type:2");

    PdfWriter dangling;
    dangling.object(1, "<</Type/Catalog/Metadata 2 0 R>>");
    // The reference resolves to an object whose body yields no value, since the interpreter skips
    // null. That gives a different error from a missing /Metadata key, checked above.
    dangling.object(2, "null");
    dangling.classicSection(0, 3, "<</Size 3/Root 1 0 R>>");
    EXPECT_EQ(raised([&] { open(dangling).getXmpMetaDataStream(); }), " : interpret value of /Metadata failed.");
}

TEST_F(PdfFileOperatorTest, BrokenFilesRaiseInsteadOfCrashingOrAllocating)
{
    const std::string good = classicFile().bytes();
    // The body ends where the table began, so body.size() is the offset of whatever section a case
    // appends, and startxref can be written from it.
    const std::string body = good.substr(0, good.find("xref\n"));
    // Each case pairs a file with the first line of its error. With /W[1 2 1] a row takes 1+2+1 =
    // 4 bytes, so /Length 4 holds one row: /Index[0 9] would need 36 bytes and /Size 2000000000
    // would need 8000000000, and both are refused as too short. The s suffix on literals with \x00
    // keeps the bytes behind the first zero, where a plain literal would end.
    struct Case {
        const char* name;
        std::string bytes;
        std::string first;
    } cases[] = {
        {"empty file", "", "PdfFileOperator::getAllXrefAndTrailer : \"startxref\" not found."},
        {"no startxref", "%PDF-1.4\nhello\n", "PdfFileOperator::getAllXrefAndTrailer : \"startxref\" not found."},
        {"startxref 0", body + "startxref\n0\n%%EOF",
         "PdfFileOperator::getAllXrefAndTrailer : get \"startxref\" value failed."},
        {"startxref text", body + "startxref\nabc\n%%EOF",
         "PdfFileOperator::getAllXrefAndTrailer : get \"startxref\" value failed."},
        {"startxref past the end", body + "startxref\n99999\n%%EOF",
         "MemoryMapFileIO_Imp::setFilePointer : invlaid position value."},
        {"table without trailer",
         body + "xref\n0 1\n0000000000 65535 f \nstartxref\n" + std::to_string(body.size()) + "\n",
         "PdfFileOperator::getOneXrefAndTrailer : \"trailer\" not found."},
        {"huge table", body + "xref\n0 4000000000\ntrailer<<>>\nstartxref\n" + std::to_string(body.size()) + "\n",
         "PdfFileOperator::getOneXrefAndTrailer : invalid xref entry."},
        {"xref stream with huge Size",
         body +
             "9 0 obj<</Size 2000000000/W[1 2 1]/Length 4>>stream\n\x01\x00\x09\x00\nendstream endobj\nstartxref\n"s +
             std::to_string(body.size()) + "\n",
         "PdfFileOperator::getOneXrefAndTrailer : cross-reference stream data too short for /Index and /W."},
        {"xref stream Length past the end",
         body + "9 0 obj<</Size 1/W[1 2 1]/Length 99999>>stream\n\x01\x00\x09\x00\nendstream endobj\nstartxref\n"s +
             std::to_string(body.size()) + "\n",
         "PdfFileOperator::getOneXrefAndTrailer : /Length does not fit the file."},
        {"xref stream shorter than Index and W",
         body +
             "9 0 obj<</Size 9/Index[0 9]/W[1 2 1]/Length 4>>stream\n\x01\x00\x09\x00\nendstream endobj\nstartxref\n"s +
             std::to_string(body.size()) + "\n",
         "PdfFileOperator::getOneXrefAndTrailer : cross-reference stream data too short for /Index and /W."},
        {"unsupported filter",
         body + "9 0 obj<</Size 1/W[1 2 1]/Filter/LZWDecode/Length 4>>stream\nabcd\nendstream endobj\nstartxref\n" +
             std::to_string(body.size()) + "\n",
         "PdfFileOperator::processStreamFilter : unsupported filter: LZWDecode"},
        {"filter of a wrong kind",
         body + "9 0 obj<</Size 1/W[1 2 1]/Filter 3/Length 4>>stream\nabcd\nendstream endobj\nstartxref\n" +
             std::to_string(body.size()) + "\n",
         "PdfFileOperator::processStreamFilter : invalid /Filter value type: 2"},
    };
    // All cases run on one operator, so a failed open must leave it fit for the next.
    for (const Case& c : cases) {
        EXPECT_EQ(openRaises(c.bytes), c.first) << c.name;
    }
}

TEST_F(PdfFileOperatorTest, OverlongKeywordAndTableLinesEndQuickly)
{
    // A quadratic line reader took 12 s over a 512 KB line and minutes over 2 MB.
    const std::string good = classicFile().bytes();
    const std::string body = good.substr(0, good.find("xref\n"));
    // The section's first line (a cross-reference stream's dictionary) runs for 2 MB.
    const std::string longLine = body + "9 0 obj<</Size 1/W[1 2 1]/Pad(" + std::string(2u << 20, 'x') +
                                 ")/Length 4>>stream\n\x01\x00\x09\x00\nendstream endobj\nstartxref\n"s +
                                 std::to_string(body.size()) + "\n%%EOF\n";
    // 2u << 20 is 2097152 padding characters, all inside one string of the dictionary, so the
    // reader meets no line break before the stream keyword.
    writeFile(m_dir.file("line.pdf"), longLine);
    m_operator.open(m_dir.file("line.pdf"), DataProviderMemoryMapFile);
    // One row of four bytes gives one entry. This dictionary has no /Root, so the table is all
    // there is to check.
    EXPECT_EQ(m_operator.xrefTable().size(), 1u);
    // A table entry of 512 KB.
    const std::string table = body + "xref\n0 2\n0000000000 65535 f \n" + std::string(512u << 10, '0') +
                              " 00000 n \ntrailer\n<</Size 2/Root 1 0 R>>\nstartxref\n" + std::to_string(body.size()) +
                              "\n%%EOF\n";
    // 512u << 10 is 524288 zeros in place of the ten-digit offset of object 1, whose real body
    // still stands earlier in the file.
    writeFile(m_dir.file("long.pdf"), table);
    m_operator.open(m_dir.file("long.pdf"), DataProviderMemoryMapFile);
    EXPECT_TRUE(m_operator.tableRebuilt()) << "an entry that long is no entry: the file is read from its objects";
    EXPECT_EQ(m_operator.getCatalogDictionary()->objNumber(), 1u);
}

TEST_F(PdfFileOperatorTest, PredictorAndProviderChecks)
{
    BinaryData data("x");
    EXPECT_EQ(raised([&] { m_operator.processPredictor(10, 1, data); }),
              "PdfFileOperator::processPredictor : unsupported predictor: 10");
    // This test never writes t.pdf, yet the error names the provider: the type is checked before
    // the file is touched.
    EXPECT_EQ(raised([&] { m_operator.open(m_dir.file("t.pdf"), static_cast<DataProviderType>(3)); }),
              "PdfFileOperator::open : invalid data provider:3");
    EXPECT_FALSE(m_operator.isOpen());

    auto dict = makePdfObj<PdfObjDictionary>(0, 0);
    dict->setObj(makePdfObj<PdfObjName>(0, 0, "Filter"), makePdfObj<PdfObjName>(0, 0, "ASCII85Decode"));
    // Five ASCII85 digits give four bytes, here 0x4D616E20 or "Man ", and ~> ends the data. The
    // result replaces the input in the same buffer.
    BinaryData encoded("9jqo^~>");
    m_operator.processStreamFilter(dict, encoded);
    EXPECT_EQ(encoded.GetDataByString(), "Man ");
}
} // namespace
