// Every cross-reference form the PDF standard allows, and damaged files read from their objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "tests/support/pdf/PdfWriter.h"
#include "tests/unit/pdf/RaisedText.h"
#include "tests/support/ScopedTempDir.h"

using namespace QNPdfLib;
using namespace std::string_literals;

namespace {
const std::string kId = "<000102030405060708090a0b0c0d0e0f>";
const std::string kIdText = "000102030405060708090a0b0c0d0e0f";

// /Length counts the packet alone. The newline before endstream stays outside it, so the packet
// read back matches exactly.
std::string metadataBody(const std::string& packet)
{
    return "<</Type/Metadata/Subtype/XML/Length " + std::to_string(packet.size()) + ">>stream\n" + packet +
           "\nendstream";
}

// What the application reads of a file, in one line: catalog number, the /Pages it names (to
// reach a second object), the metadata packet and the file ID; or the first line of the error.
std::string readBack(const std::string& path)
{
    try {
        PdfFileOperator pdf;
        pdf.open(path, DataProviderMemoryMapFile);
        const PdfObjPtr<PdfObjDictionary> catalog = pdf.getCatalogDictionary();
        const PdfObjPtr<PdfObj> pages = pdf.getObjFromDict(catalog, "Pages", PdfObj::Dictionary, true);
        const PdfObjPtr<PdfObjStream> xmp = pdf.getXmpMetaDataStream();
        // dataStart() is an offset into the mapped image, so the packet text is taken straight
        // from the mapping. This needs the memory-map provider chosen in open(), and pdf has to
        // stay open until the string is built.
        const auto [image, size] = pdf.getMemoryMapFileInfo();
        return "catalog " + std::to_string(catalog->objNumber()) + ", pages " + std::to_string(pages->objNumber()) +
               " (" + PdfObjPtr<PdfObjDictionary>(pages)->getObjName("Type")->name() + "), xmp '" +
               std::string(reinterpret_cast<const char*>(image) + xmp->dataStart(), xmp->dataLength()) + "', id " +
               pdf.getFileID()[0] + (pdf.tableRebuilt() ? ", rebuilt" : "");
    } catch (const Exception& e) {
        // The text of an exception continues after its first line with the source location.
        // Cutting at the newline keeps the expected strings independent of where the library
        // raises them.
        const std::string what = e.what();
        return what.substr(0, what.find('\n'));
    }
}

// Saves each built file under a fresh name, f0.pdf, f1.pdf and so on, so a test can write several
// files without one replacing another.
class CrossReferenceFormsTest : public ::testing::Test {
protected:
    std::string save(const PdfWriter& pdf) { return save(pdf.bytes()); }
    std::string save(const std::string& bytes)
    {
        const std::string path = m_dir.file("f" + std::to_string(m_count++) + ".pdf");
        writeFile(path, bytes);
        return path;
    }
    ScopedTempDir m_dir;
    int m_count = 0;
};

// A classic file: catalog 1, pages 2, metadata 3.
PdfWriter classicBase(const std::string& packet = "first")
{
    // No cross-reference section is written here. Each caller appends its own after the three
    // objects, which lets the same content be tested behind different tables.
    PdfWriter pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.object(3, metadataBody(packet));
    return pdf;
}

TEST_F(CrossReferenceFormsTest, ClassicTablesWithSeveralSubsections)
{
    // An update whose table has one subsection per changed object, as other writers stamp.
    PdfWriter pdf = classicBase();
    // The returned offset of this section becomes /Prev in the update below. The count 4 covers
    // entries 0 to 3.
    const std::size_t first = pdf.classicSection(0, 4, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]>>");
    pdf.object(441, metadataBody("stamped"));
    pdf.object(442, "<</Type/Catalog/Pages 2 0 R/Metadata 441 0 R>>");
    // Each pair is a first object number and a count. Object 2 is missing from this table, so the
    // reader finds /Pages only by following /Prev to the first section, while catalog and metadata
    // come from the new one.
    pdf.classicSections({{0, 1}, {441, 1}, {442, 1}},
                        "<</Size 443/Root 442 0 R/ID[" + kId + kId + "]/Prev " + std::to_string(first) + ">>");
    EXPECT_EQ(readBack(save(pdf)), "catalog 442, pages 2 (Pages), xmp 'stamped', id " + kIdText);

    // Subsections out of order and a table whose lines use other spacing.
    PdfWriter spaced = classicBase();
    // Taken before the table is appended, because this is the offset startxref has to name.
    const std::size_t at = spaced.bytes().size();
    // Object 3 is listed before objects 0 to 2, the offsets lack their leading zeros, one
    // generation is a single digit, and the line ends differ. A reader that assumes fixed 20-byte
    // entries would lose its place here.
    spaced.raw("xref\n3 1\n" + std::to_string(spaced.offsetOf(3)) + " 0 n\r\n0 3\n0000000000 65535 f\r\n" +
               std::to_string(spaced.offsetOf(1)) + " 00000 n\n" + std::to_string(spaced.offsetOf(2)) +
               "  0 n \ntrailer <</Size 4/Root 1 0 R/ID[" + kId + kId + "]>>\nstartxref\n");
    spaced.raw(std::to_string(at) + "\n%%EOF\n");
    EXPECT_EQ(readBack(save(spaced)), "catalog 1, pages 2 (Pages), xmp 'first', id " + kIdText);
}

TEST_F(CrossReferenceFormsTest, ObjectsInObjectStreamsAndEveryIndexPair)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(3, metadataBody("packed"));
    pdf.objectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>"}, {2, "<</Type/Pages/Kids[]/Count 0>>"}});
    // The list gives the entry type of objects 0 to 6: 0 is free, 1 lies at a file offset, 2 sits
    // inside an object stream. So 1 and 2 come from stream 5, and object 6 is the cross-reference
    // stream itself.
    pdf.xrefStream(6, {0, 2, 2, 1, 0, 1, 1}, "/Root 1 0 R/ID[" + kId + kId + "]");
    EXPECT_EQ(readBack(save(pdf)), "catalog 1, pages 2 (Pages), xmp 'packed', id " + kIdText);

    // The same entries written as two /Index pairs, [0 3] and [3 4], then an update stream that
    // lists only objects 1, 7 and 8 ([1 1 7 2]): the newest entry wins.
    std::string bytes = pdf.bytes();
    const std::string whole = "/Type/XRef/Size 7/W";
    // The inserted text lies behind the start of object 6, the last object, so the offsets in the
    // entries and in startxref stay correct.
    bytes.replace(bytes.find(whole), whole.size(), "/Type/XRef/Size 7/Index[0 3 3 4]/W");
    // Adding 10 skips "startxref" and its newline, and stoul stops at the end of the number. The
    // result is the offset of the older section, used as /Prev below.
    const std::size_t prev = std::stoul(bytes.substr(bytes.rfind("startxref\n") + 10));
    PdfWriter update(bytes);
    const std::size_t stream =
        update.objectStream(8, {{1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R/Changed true>>"}});
    // Appending nothing returns the current end of the file, which is where object 7 is about to
    // start. Its own entry and startxref both need that offset.
    const std::size_t section = update.raw("");
    // Writes an offset as two bytes, high byte first, to match the middle field of /W[1 2 1]. It
    // can hold offsets up to 65535, plenty for these small files.
    const auto at = [](std::size_t offset) { return std::string{char(offset >> 8), char(offset & 0xff)}; };
    // Three entries of four bytes: object 1 is index 0 of stream 8, object 7 is this section,
    // object 8 is the new object stream. The s suffix keeps the zero bytes, which would otherwise
    // end the literal.
    const std::string data = "\x02\x00\x08\x00"s + "\x01"s + at(section) + "\x00"s + "\x01"s + at(stream) + "\x00"s;
    update.raw("7 0 obj\n<</Type/XRef/Size 9/Index[1 1 7 2]/W[1 2 1]/Root 1 0 R/ID[" + kId + kId + "]/Prev " +
               std::to_string(prev) + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
               "\nendstream\nendobj\nstartxref\n" + std::to_string(section) + "\n%%EOF\n");
    const std::string path = save(update);
    EXPECT_EQ(readBack(path), "catalog 1, pages 2 (Pages), xmp 'packed', id " + kIdText);
    // Both catalogs carry number 1 and name the same /Pages, so the line from readBack() cannot
    // tell them apart. /Changed and the stream numbers can: object 1 now comes from stream 8,
    // object 2 still from stream 5.
    PdfFileOperator op;
    op.open(path, DataProviderMemoryMapFile);
    EXPECT_TRUE(op.getCatalogDictionary()->existObj("Changed")) << "the catalog of the newest section";
    EXPECT_EQ(op.xrefTable().entry(1).streamNumber, 8u);
    EXPECT_EQ(op.xrefTable().entry(2).streamNumber, 5u);
}

TEST_F(CrossReferenceFormsTest, HybridFileAndUpdatesMixingBothKinds)
{
    // A hybrid file: the classic table shows only what older readers need; the objects kept in
    // the object stream are free there and listed by the /XRefStm stream.
    PdfWriter hybrid("%PDF-1.5\n");
    hybrid.object(3, metadataBody("hybrid"));
    hybrid.objectStream(5,
                        {{1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>"}, {2, "<</Type/Pages/Kids[]/Count 0>>"}});
    // The returned offset goes into /XRefStm of the classic trailer, which remains the section
    // that startxref leads to.
    const std::size_t stream = hybrid.xrefStreamObject(6, {0, 2, 2, 1, 0, 1, 1}, "");
    // The free entries for objects 1 and 2 must not hide the ones from /XRefStm of the same
    // section, or the catalog could not be found. A free entry in a newer section does hide older
    // ones, as the next test shows.
    hybrid.classicSection(0, 6, "<</Size 7/Root 1 0 R/ID[" + kId + kId + "]/XRefStm " + std::to_string(stream) + ">>");
    EXPECT_EQ(readBack(save(hybrid)), "catalog 1, pages 2 (Pages), xmp 'hybrid', id " + kIdText);

    // A cross-reference stream over a classic table: the update's metadata wins.
    PdfWriter streamOverClassic = classicBase("old");
    // This trailer has no /ID, so the ID expected below can come only from the newer
    // cross-reference stream.
    const std::size_t classic = streamOverClassic.classicSection(0, 4, "<</Size 4/Root 1 0 R>>");
    // Object 3 is now in the file twice. The stream below lists objects 0 to 4 again, so both
    // sections have an entry for it and the newer offset has to win.
    streamOverClassic.object(3, metadataBody("new"));
    streamOverClassic.xrefStream(4, {0, 1, 1, 1, 1},
                                 "/Root 1 0 R/ID[" + kId + kId + "]/Prev " + std::to_string(classic));
    EXPECT_EQ(readBack(save(streamOverClassic)), "catalog 1, pages 2 (Pages), xmp 'new', id " + kIdText);
}

TEST_F(CrossReferenceFormsTest, FreeEntriesAndGenerationsAreHonoured)
{
    // A newer section frees object 3: its older entry no longer counts.
    PdfWriter freed = classicBase();
    const std::size_t first = freed.classicSection(0, 4, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]>>");
    // The older table still lists object 3 as in use, and its bytes are still in the file. Only
    // the order of the sections makes the reference empty.
    freed.raw("xref\n3 1\n0000000000 00001 f \ntrailer\n<</Size 4/Root 1 0 R/ID[" + kId + kId + "]/Prev " +
              std::to_string(first) + ">>\nstartxref\n");
    // The search runs before the number is appended, while the text still ends in "startxref" and
    // a newline, so it can match only the table just written.
    freed.raw(std::to_string(freed.bytes().rfind("xref\n3 1")) + "\n%%EOF\n");
    // An exception text is an operation, " : " and a description. Here the operation is empty,
    // which is why the line starts with a blank.
    EXPECT_EQ(readBack(save(freed)), " : interpret value of /Metadata failed.");

    // A reference to another generation than the one in use is a reference to nothing.
    PdfWriter generation;
    // The reference asks for generation 1, but the table has object 3 in use with generation 0.
    // The number alone must not be enough for a match.
    generation.object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 1 R>>");
    generation.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    generation.object(3, metadataBody("x"));
    generation.classicSection(0, 4, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]>>");
    EXPECT_EQ(readBack(save(generation)), " : interpret value of /Metadata failed.");
}

TEST_F(CrossReferenceFormsTest, DamagedFilesAreReadFromTheirObjects)
{
    const PdfWriter good = [] {
        PdfWriter pdf = classicBase("damaged");
        pdf.classicSection(0, 4, "<</Size 4/Root 1 0 R/ID[" + kId + kId + "]>>");
        return pdf;
    }();
    const std::string bytes = good.bytes();
    // A forward search meets the table first, since the "xref" inside "startxref" comes later.
    const std::size_t table = bytes.find("xref\n");
    // Ends right after "startxref" and its newline, so a case can append an offset of its own.
    const std::string head = bytes.substr(0, bytes.rfind("startxref\n") + 10);
    const std::string expected = "catalog 1, pages 2 (Pages), xmp 'damaged', id " + kIdText + ", rebuilt";
    // The first six cases keep a trailer with /Root and are read in full. The last two have no
    // /Root left, so they end with the error of the failed step. In the short table, the free line
    // and the lines of objects 2 and 3 stand under a header that promises six. The cut at table +
    // 30 keeps the header, the free line and one byte of the next entry.
    struct Case {
        const char* name;
        std::string bytes;
        std::string read;
    } cases[] = {
        {"startxref three bytes early", head + std::to_string(table - 3) + "\n%%EOF\n", expected},
        {"startxref two bytes late", head + std::to_string(table + 2) + "\n%%EOF\n", expected},
        {"startxref past the end", head + "999999\n%%EOF\n", expected},
        {"no startxref", bytes.substr(0, bytes.rfind("startxref")), expected},
        {"table shorter than its count",
         bytes.substr(0, table) + "xref\n0 6\n0000000000 65535 f \n" + bytes.substr(bytes.find(" n \n", table) + 4),
         expected},
        {"offsets off by some bytes",
         [&] {
             // The nine inserted bytes move objects 2 and 3 and the table itself, so their entries
             // and startxref are all nine too low, while the offset of object 1 stays right.
             std::string shifted = bytes;
             shifted.insert(bytes.find("2 0 obj"), "\n% moved\n");
             return shifted;
         }(),
         expected},
        {"cut inside the table", bytes.substr(0, table + 30),
         "PdfFileOperator::getAllXrefAndTrailer : \"startxref\" not found."},
        {"trailer without catalog anywhere",
         bytes.substr(0, table) + "trailer\n<</Size 4>>\nstartxref\n" + std::to_string(table + 3) + "\n%%EOF\n",
         "PdfFileOperator::getOneXrefAndTrailer : \"obj\" not found."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readBack(save(c.bytes)), c.read) << c.name;
    }
    // The control case: the same content with an intact table reads the same, but without ",
    // rebuilt".
    EXPECT_EQ(readBack(save(good)), "catalog 1, pages 2 (Pages), xmp 'damaged', id " + kIdText) << "not rebuilt";
}

TEST_F(CrossReferenceFormsTest, DamagedFileWithObjectStreamsUsesItsCrossReferenceStream)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(3, metadataBody("packed"));
    pdf.objectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>"}, {2, "<</Type/Pages/Kids[]/Count 0>>"}});
    const std::size_t at = pdf.xrefStream(6, {0, 2, 2, 1, 0, 1, 1}, "/Root 1 0 R/ID[" + kId + kId + "]");
    std::string bytes = pdf.bytes();
    // rfind hits the number after startxref, as it stands last in the file. The new value points
    // five bytes into the section, past its start. Objects 1 and 2 have no "obj" header of their
    // own here, so finding them depends on the cross-reference stream.
    bytes.replace(bytes.rfind(std::to_string(at)), std::to_string(at).size(), std::to_string(at + 5));
    EXPECT_EQ(readBack(save(bytes)), "catalog 1, pages 2 (Pages), xmp 'packed', id " + kIdText + ", rebuilt");
}

TEST_F(CrossReferenceFormsTest, DamagedObjectStreamsRaise)
{
    // Builds a file whose cross-reference data is correct, so whatever is raised comes from the
    // contents of object 5 alone.
    const auto fileWith = [&](const std::string& objectStream) {
        PdfWriter pdf("%PDF-1.5\n");
        pdf.object(5, objectStream);
        pdf.objectStream(7, {{2, "<</Type/Pages>>"}});
        std::string bytes = pdf.bytes();
        PdfWriter withTable(bytes);
        // Object 1 (the catalog) at index 0 of stream 5; 2 in stream 7.
        const std::size_t section = withTable.raw("");
        // Six entries of four bytes for objects 0, 1, 2, 5, 6 and 7, in the order of /Index[0 3 5
        // 3]. The offsets are asked of pdf, which wrote the objects; copying its bytes into
        // withTable does not move them.
        const std::string data = "\x00\x00\x00\x00\x02\x00\x05\x00\x02\x00\x07\x00"s + "\x01"s +
                                 char(pdf.offsetOf(5) >> 8) + char(pdf.offsetOf(5) & 0xff) + "\x00"s + "\x01"s +
                                 char(section >> 8) + char(section & 0xff) + "\x00"s + "\x01"s +
                                 char(pdf.offsetOf(7) >> 8) + char(pdf.offsetOf(7) & 0xff) + "\x00"s;
        withTable.raw("6 0 obj\n<</Type/XRef/Size 8/Index[0 3 5 3]/W[1 2 1]/Root 1 0 R/ID[<00><00>]/Length " +
                      std::to_string(data.size()) + ">>stream\n" + data + "\nendstream\nendobj\nstartxref\n" +
                      std::to_string(section) + "\n%%EOF\n");
        return save(withTable);
    };
    // /Length is computed from the data, so it always fits, and each case differs only in the
    // dictionary and data it passes.
    const auto stream = [](const std::string& dict, const std::string& data) {
        return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
    };
    // The header "1 0 " is four bytes long, hence /First 4, and "1 9999 " is seven, hence /First
    // 7, which leaves the offset 9999 as the sole error there. In the last case the stream lists
    // object 9 while the table promises object 1, so /Root leads nowhere. The first case shows
    // that the frame around the stream is sound.
    struct Case {
        const char* name;
        std::string objectStream;
        std::string first;
    } cases[] = {
        {"well formed", stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog>>"), "(nothing raised)"},
        {"N beyond the header", stream("/Type/ObjStm/N 900/First 4", "1 0 <</Type/Catalog>>"),
         "ObjectStream : invalid /N value."},
        {"header shorter than N", stream("/Type/ObjStm/N 2/First 4", "1 0 <</Type/Catalog>>"),
         "ObjectStream : header shorter than /N."},
        {"First past the data", stream("/Type/ObjStm/N 1/First 4000", "1 0 <</Type/Catalog>>"),
         "ObjectStream : invalid /First value."},
        {"offset past the data", stream("/Type/ObjStm/N 1/First 7", "1 9999 <</Type/Catalog>>"),
         "ObjectStream : object offset lies outside the object stream."},
        {"not an object stream", stream("/Type/XObject/N 1/First 4", "1 0 <</Type/Catalog>>"),
         "PdfFileOperator::objectStream : object 5 is no object stream."},
        {"corrupt Flate data", stream("/Type/ObjStm/N 1/First 4/Filter/FlateDecode", std::string(10, 'x')),
         "zlib uncompress : error:-3"},
        {"object not listed", stream("/Type/ObjStm/N 1/First 4", "9 0 <</Type/Catalog>>"),
         " : interpret value of /Root failed."},
    };
    for (const Case& c : cases) {
        PdfFileOperator pdf;
        // open() stands outside raised(), so a damaged object stream must not cause an error until
        // the catalog is asked for.
        pdf.open(fileWith(c.objectStream), DataProviderMemoryMapFile);
        EXPECT_EQ(raised([&] { pdf.getCatalogDictionary(); }), c.first) << c.name;
    }
}
} // namespace
