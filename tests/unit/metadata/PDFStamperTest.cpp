/*
 * Stamps PDFs through PDFStamper and reads them back to see that the contents ID arrives and the
 * rest of the file survives. A stamp adds an update after the original bytes: a metadata object
 * with the tag and a new catalog pointing at it. Plain inputs come from MetadataFixture, those
 * with a particular cross-reference layout from PdfWriter. PDFMetaData and PdfFileOperator check
 * the results, and the last test drives the same work through QNPdfCommand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "metadata/ContentsIDTag.h"
#include "QNPdfLib/Exception.h"
#include "tests/support/pdf/MetadataFixture.h"
#include "metadata/PDFMetaData.h"
#include "metadata/PDFStamper.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "tests/support/pdf/PdfWriter.h"
#include "common/QNException.h"
#include "tools/qnpdf/QNPdfCommand.h"
#include "tests/support/ScopedTempDir.h"

namespace {
class PDFStamperTest : public ::testing::Test {
protected:
    // Returns the path so that a call can stand directly among stamp's arguments. A second call
    // with the default name overwrites in.pdf.
    std::string write(const MetadataFixture& fixture, const std::string& name = "in.pdf")
    {
        writeFile(m_dir.file(name), fixture.bytes());
        return m_dir.file(name);
    }
    ScopedTempDir m_dir;
};

TEST_F(PDFStamperTest, StampedCopyCarriesTheContentsIDAndKeepsTheOriginalBytes)
{
    MetadataFixture fixture;
    fixture.xmp = nullptr; // the original has no metadata stream at all
    const std::string in = write(fixture);
    const std::string out = m_dir.file("out.pdf");
    const std::string tag = PDFStamper::stamp(in, out, "C0001234");

    const std::string original = readFile(in);
    // Only the first original.size() bytes are compared: the stamp may add bytes after them but
    // must not change any of them.
    EXPECT_EQ(readFile(out).substr(0, original.size()), original);
    const PDFMetaData meta(out);
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataContentsID), tag);
    EXPECT_EQ(meta.GetContentsID(), "C0001234");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataTitle), "Plain title"); // the Info dictionary carries over
    // No file with the suffix .stamping may be left beside the finished output.
    EXPECT_FALSE(std::filesystem::exists(out + ".stamping"));
}

TEST_F(PDFStamperTest, RestampingInPlaceReplacesTheTag)
{
    const std::string path = write(MetadataFixture());
    // Input and output are the same path, so the stamp must not lose the input while it writes.
    PDFStamper::stamp(path, path, "first");
    // These 32 characters exceed the 27 allowed for plain text; the ID fits because it is
    // lower-case hex of even length, which is packed two digits to a byte.
    PDFStamper::stamp(path, path, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(PDFMetaData(path).GetContentsID(), "0123456789abcdef0123456789abcdef");
}

TEST_F(PDFStamperTest, UpdateOnTopOfACrossReferenceStream)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R/Lang(en\\)x)/Names<</A[1 2.5 true /N]>>>>");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    // The list gives the entry type of each object from 0 on, as in a PDF cross-reference stream:
    // 0 is free, 1 lies at an offset, 2 lies in an object stream. Object 3 is the cross-reference
    // stream itself.
    pdf.xrefStream(3, {0, 1, 1, 1}, "/Root 1 0 R/ID[<0a0b><0c0d>]");
    pdf.save(m_dir.file("xref.pdf"));
    PDFStamper::stamp(m_dir.file("xref.pdf"), m_dir.file("out.pdf"), "C9");
    const PDFMetaData meta(m_dir.file("out.pdf"));
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataFileID), "0a0b");
    EXPECT_EQ(meta.GetContentsID(), "C9");
    // The new catalog keeps every entry of the old one, strings written so they read back.
    const std::string out = readFile(m_dir.file("out.pdf"));
    // The string (en\)x) comes back as hex: 65 6e 29 78 is e, n, ) and x, so no escape is needed.
    // The metadata is object 4, the first number above objects 0 to 3.
    EXPECT_NE(out.find("/Lang <656e2978>/Names <</A [1 2.5 true /N]>>/Metadata 4 0 R>>"), std::string::npos) << out;
}

TEST_F(PDFStamperTest, CatalogKeptInAnObjectStreamIsCopiedOut)
{
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.objectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R>>"}, {7, "<</X 1>>"}});
    // Object 1, the catalog, has type 2 and so must be fetched from object stream 5; object 4 is
    // free.
    pdf.xrefStream(3, {0, 2, 1, 1, 0, 1}, "/Root 1 0 R/ID[<0a0b><0c0d>]");
    pdf.save(m_dir.file("objstm.pdf"));
    PDFStamper::stamp(m_dir.file("objstm.pdf"), m_dir.file("out.pdf"), "C7");
    EXPECT_EQ(PDFMetaData(m_dir.file("out.pdf")).GetContentsID(), "C7");
    // The cross-reference stream lists objects 0 to 5, so the update takes 6 for the metadata and
    // 7 for the catalog. The 7 inside the object stream has no entry there and does not stand in
    // the way.
    EXPECT_NE(readFile(m_dir.file("out.pdf")).find("7 0 obj\n<</Type /Catalog/Pages 2 0 R/Metadata 6 0 R>>"),
              std::string::npos);

    PdfWriter lost("%PDF-1.5\n"); // the catalog is in no object stream at all
    lost.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    // Type 2 sends the reader to an object stream for object 1, and with none written the stamp
    // has no catalog to copy and must raise.
    lost.xrefStream(3, {0, 2, 1, 1}, "/Root 1 0 R/ID[<0a0b><0c0d>]");
    lost.save(m_dir.file("lost.pdf"));
    EXPECT_THROW(PDFStamper::stamp(m_dir.file("lost.pdf"), m_dir.file("lost-out.pdf"), "C7"), QNPdfLib::Exception);
}

TEST_F(PDFStamperTest, UpdateOnTopOfHybridAndObjectStreamFilesKeepsEveryObjectReachable)
{
    // Catalog and pages in an object stream, which a hybrid file's /XRefStm alone lists.
    const auto base = [](bool hybrid) {
        PdfWriter pdf("%PDF-1.5\n");
        pdf.object(3, "<</Type/Page/Parent 2 0 R>>");
        pdf.objectStream(5, {{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"}});
        if (hybrid) {
            const std::size_t stream = pdf.xrefStreamObject(6, {0, 2, 2, 1, 0, 1, 1}, "");
            // The classic table covers objects 0 to 5. Object 6, the cross-reference stream, lies
            // outside it, but /Size 7 still counts it, so the update's numbers start at 7 in both
            // variants.
            pdf.classicSection(0, 6, "<</Size 7/Root 1 0 R/ID[<0a0b><0c0d>]/XRefStm " + std::to_string(stream) + ">>");
        } else {
            pdf.xrefStream(6, {0, 2, 2, 1, 0, 1, 1}, "/Root 1 0 R/ID[<0a0b><0c0d>]");
        }
        return pdf;
    };
    for (bool hybrid : {true, false}) {
        base(hybrid).save(m_dir.file("in.pdf"));
        PDFStamper::stamp(m_dir.file("in.pdf"), m_dir.file("out.pdf"), "C42");
        EXPECT_EQ(PDFMetaData(m_dir.file("out.pdf")).GetContentsID(), "C42") << hybrid;
        QNPdfLib::PdfFileOperator pdf;
        pdf.open(m_dir.file("out.pdf"), QNPdfLib::DataProviderMemoryMapFile);
        // A file with a broken table can still be read once the table is rebuilt, so a wrong
        // update could go unnoticed without this check.
        EXPECT_FALSE(pdf.tableRebuilt());
        const auto catalog = pdf.getCatalogDictionary();
        // /Size is 7, so the metadata becomes object 7 and the catalog object 8.
        EXPECT_EQ(catalog->objNumber(), 8u) << "the update's own catalog";
        const auto pages = QNPdfLib::PdfObjPtr<QNPdfLib::PdfObjDictionary>(
            pdf.getObjFromDict(catalog, "Pages", QNPdfLib::PdfObj::Dictionary, true));
        // Object 2 has no place of its own in the file body, so reading it shows that the update
        // still leads back to the older cross-reference data.
        EXPECT_EQ(pdf.getObjFromDict(pages, "Count", 0, true)->toString(), "1") << "pages still in the object stream";
    }
}

TEST_F(PDFStamperTest, TagOfAFileStampedWithOneSubsectionPerObject)
{
    // Another writer's update: a table of the subsections 0 1, 441 1 and 442 1.
    PdfWriter pdf;
    pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
    // The offset of this table is kept because the update's trailer needs it for /Prev.
    const std::size_t first =
        pdf.classicSection(0, 3, "<</Size 3/Root 1 0 R/ID[<009e604a6e419cd6a010ed980eea3d8a><00>]>>");
    // Encoded for the first /ID string that both trailers carry; with any other identifier the tag
    // would not decode.
    const std::string packet =
        PDFStamper::xmpPacket(ContentsIDTag::encode("C0000441", "009e604a6e419cd6a010ed980eea3d8a"));
    pdf.object(441, "<</Type/Metadata/Subtype/XML/Length " + std::to_string(packet.size()) + ">>stream\n" + packet +
                        "\nendstream");
    pdf.object(442, "<</Type/Catalog/Pages 2 0 R/Metadata 441 0 R>>");
    // Each pair is a first object number and a count. Objects 1 and 2 are not listed here, so the
    // pages they hold are reached through /Prev.
    pdf.classicSections({{0, 1}, {441, 1}, {442, 1}},
                        "<</Size 443/Root 442 0 R/ID[<009e604a6e419cd6a010ed980eea3d8a><00>]/Prev " +
                            std::to_string(first) + ">>");
    pdf.save(m_dir.file("split.pdf"));
    EXPECT_EQ(PDFMetaData(m_dir.file("split.pdf")).GetContentsID(), "C0000441");
}

// A /Size above the objects present is valid: the update numbers its objects above it and reads
// back in our reader (and qpdf, when installed) as in any other; a /Size no file can hold is
// refused without writing anything.
TEST_F(PDFStamperTest, DeclaredSizeAboveTheObjectsAndAbsurdSizes)
{
    const auto withSize = [&](const std::string& size) {
        PdfWriter pdf;
        pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.object(2, "<</Type/Pages/Kids[]/Count 0>>");
        // The table lists objects 0 to 2 whatever size says, so the declared /Size is the one
        // thing that varies.
        pdf.classicSection(0, 3, "<</Size " + size + "/Root 1 0 R/ID[<0a0b><0c0d>]>>");
        pdf.save(m_dir.file("in.pdf"));
        return m_dir.file("in.pdf");
    };
    const std::string out = m_dir.file("out.pdf");
    // What qpdf --check says, best first: 0 (nothing), 3 (warnings), 2 (errors).
    const bool haveQpdf = std::system("command -v qpdf >/dev/null 2>&1") == 0;
    // Turns the exit code into a rank where a larger number is worse: 3 becomes 1, and other
    // failures, including a run that did not exit normally, become 2. The raw codes cannot be
    // compared with <=, because 3 is milder than 2.
    const auto qpdfVerdict = [](const std::string& path) {
        const int status = std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 0 ? 0 : code == 3 ? 1 : 2;
    };
    for (const char* size : {"2000", "3", "2147483645"}) {
        SCOPED_TRACE(size);
        // This check also does the set-up: withSize writes the in.pdf that the next line stamps,
        // so it cannot simply be dropped.
        ASSERT_LT(readFile(withSize(size)).size(), 2000u) << "more objects declared than bytes present";
        PDFStamper::stamp(m_dir.file("in.pdf"), out, "C2000");
        EXPECT_EQ(PDFMetaData(out).GetContentsID(), "C2000");
        QNPdfLib::PdfFileOperator pdf;
        pdf.open(out, QNPdfLib::DataProviderMemoryMapFile);
        EXPECT_FALSE(pdf.tableRebuilt());
        // The metadata takes the next free number and the catalog the one after it: /Size 3 gives
        // catalog 4, and 2000 gives 2001.
        EXPECT_EQ(pdf.getCatalogDictionary()->objNumber(), std::max<std::uint64_t>(std::stoull(size), 3) + 1);
        if (haveQpdf) {
            // The input may draw complaints of its own, so the output is held to the input's rank
            // and not to 0.
            EXPECT_LE(qpdfVerdict(out), qpdfVerdict(m_dir.file("in.pdf"))) << "qpdf finds nothing new";
        }
    }
    // Two new objects raise /Size by 2. From 2147483645 that ends at 2147483647, the largest
    // signed 32-bit value, while 2147483646 would go past it. A number of 301 digits and a
    // negative one are refused as well.
    for (const std::string& size :
         {std::string("1") + std::string(300, '0'), std::string("2147483646"), std::string("-1")}) {
        // The rounds above left an output at this path, which would make the check for no output
        // fail.
        std::filesystem::remove(out);
        EXPECT_THROW(PDFStamper::stamp(withSize(size), out, "C1"), QNException) << size;
        EXPECT_FALSE(std::filesystem::exists(out)) << size;
    }
}

TEST_F(PDFStamperTest, FileWithoutIDGetsAFreshOne)
{
    MetadataFixture fixture;
    fixture.id.clear();
    const std::string in = write(fixture);
    PDFStamper::stamp(in, m_dir.file("a.pdf"), "C1");
    PDFStamper::stamp(in, m_dir.file("b.pdf"), "C1");
    const PDFMetaData a(m_dir.file("a.pdf"));
    EXPECT_EQ(a.GetPDFMetaData(MetaDataFileID).size(), 32u);
    // Both copies come from the same input and contents ID, so the identifiers can differ only
    // because each stamp makes its own. The 32 hex digits checked above are 16 bytes.
    EXPECT_NE(a.GetPDFMetaData(MetaDataFileID), PDFMetaData(m_dir.file("b.pdf")).GetPDFMetaData(MetaDataFileID));
    EXPECT_EQ(a.GetContentsID(), "C1");
}

TEST_F(PDFStamperTest, RefusalsLeaveNoOutput)
{
    MetadataFixture encrypted;
    // The fixture places this text inside the brackets of /ID. It closes that array early, adds
    // /Encrypt, and opens an /X array for the fixture's own closing bracket to end.
    encrypted.id = "<00><00>]/Encrypt 9 0 R/X[";
    const std::string out = m_dir.file("out.pdf");
    EXPECT_THROW(PDFStamper::stamp(write(encrypted), out, "C1"), QNException);
    // 28 characters of plain text are one more than the longest plain ID.
    EXPECT_THROW(PDFStamper::stamp(write(MetadataFixture()), out, std::string(28, 'x')), QNException);
    EXPECT_THROW(PDFStamper::stamp(m_dir.file("missing.pdf"), out, "C1"), QNPdfLib::Exception);
    // All three calls share this output path, so one check at the end covers them.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PDFStamperTest, QnpdfCommandLine)
{
    const std::string in = write(MetadataFixture());
    const std::string stamped = m_dir.file("stamped.pdf");
    std::string broken = readFile(in);
    // The first match is the table itself, as startxref comes later in the file. Six bytes go in
    // ahead of it, so the recorded offset now lands on the inserted word. The info row further
    // down expects the command to succeed all the same, with a note that the table was rebuilt.
    broken.insert(broken.find("xref\n"), "moved\n"); // startxref now misses the table
    writeFile(m_dir.file("broken.pdf"), broken);
    // Rows run in order and share files: the second writes the stamped.pdf that the third reads,
    // so they cannot be reordered freely.
    struct Case {
        std::vector<std::string> args;
        // The exit code is 0 on success, even when notes are printed, 1 when the work raises an
        // error, and 2 for an unknown command, which prints the usage.
        int rc;
        std::string outHas, errHas;
    } cases[] = {
        {{"fileid", in}, 0, "009e604a6e419cd6a010ed980eea3d8a 009e604a6e419cd6a010ed980eea3d8a\n", ""},
        {{"stamp", in, stamped, "C0001234"}, 0, "tag: ", ""},
        {{"info", stamped}, 0, "contents-id: C0001234\ntitle: Plain title\nauthor: An Author\nkeywords: a, b\n", ""},
        {{"info", in},
         0,
         "file-id: 009e604a6e419cd6a010ed980eea3d8a 009e604a6e419cd6a010ed980eea3d8a\n"
         "xref-entries: 6\ncatalog: 1\nxmp-offset: ",
         "note: no contents-id"},
        {{"info", m_dir.file("broken.pdf")}, 0, "catalog: 1\nxmp-offset: ", "note: table rebuilt\n"},
        {{"fileid", m_dir.file("missing.pdf")}, 1, "", "error: open file : 2: "},
        {{"stamp", in, stamped, ""}, 1, "", "error: contents ID must be"},
        {{"stamp", m_dir.file("missing.pdf"), stamped, "C1"}, 1, "", "error: open file"},
        {{"frobnicate"}, 2, "", "usage: qnpdf"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(QNPdfCommand::run(c.args, out, err), c.rc) << c.args[0] << err.str();
        EXPECT_NE(out.str().find(c.outHas), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(c.errHas), std::string::npos) << err.str();
        if (c.args[0] == "stamp") {
            // Holds in both directions: a stamp that succeeds must print something, and one that
            // fails must leave standard output empty.
            EXPECT_EQ(out.str().empty(), c.rc != 0) << "a refused stamp prints no tag: " << out.str();
        }
    }
}
} // namespace
