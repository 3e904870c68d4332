/*
 * Exercises PDFMetaData on small PDFs written to a temporary folder: the file identifier, the
 * 48-character contents tag, the document information, and the contents ID decoded from tag and
 * identifier. MetadataFixture supplies a valid file whose parts a test overrides; PdfWriter builds
 * the files whose structure itself is at fault. The last two tests also run the qnpdf command on
 * the same file, to see the library's exception come out as exit code 1 and an error text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "metadata/ContentsIDTag.h"
#include "QNPdfLib/Exception.h"
#include "tests/support/pdf/FlateBomb.h"
#include "tests/support/pdf/MetadataFixture.h"
#include "metadata/PDFMetaData.h"
#include "tests/support/pdf/PdfWriter.h"
#include "tests/support/PeakMemory.h"
#include "common/QNException.h"
#include "tools/qnpdf/QNPdfCommand.h"
#include "tests/support/ScopedTempDir.h"

namespace {
// Must equal the identifier that MetadataFixture writes by default, since tests compare with it
// and encode tags for it.
const std::string kFileID = "000102030405060708090a0b0c0d0e0f";
const std::string kTag = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv"; // 48 characters

class PDFMetaDataTest : public ::testing::Test {
protected:
    // Each call takes the next number, giving content0.pdf, content1.pdf and so on, so several
    // fixtures in one test do not overwrite each other.
    std::string write(const MetadataFixture& fixture)
    {
        const std::string path = m_dir.file("content" + std::to_string(m_count++) + ".pdf");
        writeFile(path, fixture.bytes());
        return path;
    }
    ScopedTempDir m_dir;
    int m_count = 0;
};

TEST_F(PDFMetaDataTest, ReadsIdentifierTagAndDocumentInformation)
{
    MetadataFixture fixture;
    // Must outlive the call to write: the fixture is given only the pointer from c_str(), which
    // would dangle if this were a temporary.
    const std::string xmp = "<x:xmpmeta><qnns:cid>" + kTag + "</qnns:cid> and more</x:xmpmeta>";
    fixture.xmp = xmp.c_str();
    const PDFMetaData meta(write(fixture));
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataFileID), kFileID);
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataContentsID), kTag); // exactly 48, whatever follows
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataTitle), "Plain title");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataAuthor), "An Author");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataKeywords), "a\nb");
    EXPECT_EQ(meta.GetPDFMetaData(2), "");
    EXPECT_EQ(meta.FindSelectedDCTag(MetaDataAuthor), "An Author");
    EXPECT_EQ(meta.FindSelectedDCTag(MetaDataFileID), "");
    // The second argument is how many characters to return after the marker, so 5 gives the first
    // five of kTag. A marker that is not found gives an empty string.
    EXPECT_EQ(meta.FindSelectedQNTag("<qnns:cid>", 5), "ABCDE");
    EXPECT_EQ(meta.FindSelectedQNTag("<qnns:none>", 5), "");
}

TEST_F(PDFMetaDataTest, TagIsSearchedFromTheMetadataStreamOn)
{
    MetadataFixture fixture;
    // The leading % makes this a PDF comment, so the file still parses. It holds a full 48
    // characters, so its position alone rules it out.
    fixture.before = "% <qnns:cid>" + std::string(48, 'x') + "\n"; // before the stream: not the tag
    fixture.xmp = "<x:xmpmeta/>";
    const PDFMetaData meta(write(fixture));
    // A missing tag reads as an empty string here, while GetContentsID, with nothing to decode,
    // raises.
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataContentsID), "");
    EXPECT_THROW(meta.GetContentsID(), QNException);
}

TEST_F(PDFMetaDataTest, UnicodeInformationAndMissingValues)
{
    MetadataFixture fixture;
    // UTF-16BE with byte-order mark: "Été"; no author, no keywords.
    fixture.info = "<</Title<FEFF00C9007400E9>>>";
    const PDFMetaData meta(write(fixture));
    // 00C9 and 00E9 each become two UTF-8 bytes, c3 89 and c3 a9; 0074 stays the single byte t.
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataTitle), "\xc3\x89t\xc3\xa9");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataAuthor), "");
    EXPECT_EQ(meta.GetPDFMetaData(MetaDataKeywords), "");
}

// A missing /ID, missing /Metadata or missing file raises the PDF library's exception. An /ID that
// is present but holds empty strings raises QNException instead, so callers have both types to
// handle.
TEST_F(PDFMetaDataTest, FilesThatAreNoUsableContentRaise)
{
    MetadataFixture noID;
    noID.id.clear();
    EXPECT_THROW(PDFMetaData(write(noID)), QNPdfLib::Exception);

    MetadataFixture noXmp;
    noXmp.xmp = nullptr;
    try {
        PDFMetaData meta(write(noXmp));
        FAIL();
    } catch (const QNPdfLib::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("/Metadata is not found."), std::string::npos);
    }

    MetadataFixture emptyID;
    emptyID.id = "<><>";
    try {
        PDFMetaData meta(write(emptyID));
        FAIL();
    } catch (const QNException& e) {
        EXPECT_EQ(e.name(), QNExceptionName::kDesktop);
    }

    EXPECT_THROW(PDFMetaData(m_dir.file("missing.pdf")), QNPdfLib::Exception);
}

TEST_F(PDFMetaDataTest, ContentsIDDecodesOnlyForItsOwnFile)
{
    MetadataFixture fixture;
    // The tag is bound to kFileID, which the fixture also writes as its identifier, so the first
    // decode succeeds.
    const std::string xmp = "<qnns:cid>" + ContentsIDTag::encode("C0001234", kFileID) + "</qnns:cid>";
    fixture.xmp = xmp.c_str();
    EXPECT_EQ(PDFMetaData(write(fixture)).GetContentsID(), "C0001234");

    fixture.id = "<ffffffffffffffffffffffffffffffff><ff>"; // the same tag in another file
    EXPECT_THROW(PDFMetaData(write(fixture)).GetContentsID(), QNException);
}
TEST_F(PDFMetaDataTest, ChainedFlateBombRaisesTheLibraryExceptionWithinAFewMegabytes)
{
    // Two FlateDecode stages over the cross-reference stream that inflate to about a gigabyte.
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog/Metadata 3 0 R>>");
    const std::string data = FlateBomb::twoStages(std::size_t{1} << 30);
    // raw returns the offset at which its text starts, which is the value startxref has to hold.
    const std::size_t at = pdf.raw("2 0 obj\n<</Type/XRef/Size 4/W[1 2 1]/Root 1 0 R/ID[<00><00>]"
                                   "/Filter[/FlateDecode/FlateDecode]/Length " +
                                   std::to_string(data.size()) + ">>stream\n" + data + "\nendstream\nendobj\n");
    pdf.raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    const std::string path = m_dir.file("bomb.pdf");
    pdf.save(path);

    // Created after the compressed data was built and saved, so the growth measured is that of
    // reading the file.
    const PeakMemory memory;
    EXPECT_THROW(PDFMetaData{path}, QNPdfLib::Exception);
    std::ostringstream out, err;
    EXPECT_EQ(QNPdfCommand::run({"fileid", path}, out, err), 1);
    // In zlib, -5 is Z_BUF_ERROR, returned when inflation cannot go on for lack of input or output
    // space.
    EXPECT_EQ(err.str().rfind("error: zlib uncompress : error:-5", 0), 0u) << err.str();
    // The growth may have no value, and then the limit is not checked. 32 * 1024 KiB is 32 MiB, a
    // small part of the inflated gigabyte.
    if (const auto growth = memory.growthKiB()) {
        EXPECT_LT(*growth, 32 * 1024) << "KiB of peak memory beyond what the process held before";
    }
}

// A damaged file's error says where in the file it was found, not only which check failed.
TEST_F(PDFMetaDataTest, QnpdfNamesTheObjectAndOffsetOfADamagedPart)
{
    using namespace std::string_literals; // the stream's bytes hold NULs
    PdfWriter pdf("%PDF-1.5\n");
    pdf.object(1, "<</Type/Catalog>>");
    // /Length claims 99999 bytes, but only the 4 bytes of a single [1 2 1] entry follow, so the
    // stream would run past the end of the file.
    const std::string stream = "9 0 obj\n<</Type/XRef/Size 2/W[1 2 1]/Length 99999>>stream\n";
    // Without the s suffix the appended text would end at its first NUL, after one byte.
    const std::size_t at = pdf.raw(stream + "\x01\x00\x09\x00\nendstream\nendobj\n"s);
    pdf.raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    const std::string path = m_dir.file("damaged.pdf");
    pdf.save(path);

    try {
        PDFMetaData{path};
        ADD_FAILURE() << "the damaged file was read";
    } catch (const QNPdfLib::Exception& e) {
        EXPECT_EQ(e.where().object, 9u);
        // The variable stream ends with the newline after the stream keyword, so this sum is the
        // offset of the first data byte.
        EXPECT_EQ(e.where().offset, at + stream.size());
    }
    std::ostringstream out, err;
    EXPECT_EQ(QNPdfCommand::run({"fileid", path}, out, err), 1);
    EXPECT_NE(err.str().find("/Length does not fit the file.\nobject 9, offset " + std::to_string(at + stream.size())),
              std::string::npos)
        << err.str();
}
} // namespace
