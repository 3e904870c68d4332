// The store: publications, purchases, the enciphered data file and the files served over GET.
#include <cryptopp/hex.h>
// Must stand before md5.h: Crypto++ makes MD5 reachable through the CryptoPP::Weak namespace when
// this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/weblibd/ContentsIdStamper.h"
#include "tools/weblibd/PassThroughStamper.h"
#include "common/DataFileCipher.h"
#include "tests/integration/weblibd/WebLibFixture.h"
#include "tests/support/FileContents.h"

namespace {
// The library ID the data files are enciphered for; tests that decipher must build DataFileCipher
// from the same text.
const std::string kLibrary = "0123456789abcdef0123456789abcdef";

// The source pumps all its input through the filters in its constructor, so hex is complete on the
// next line. Each filter owns the one attached to it, hence the bare new; md5 is passed by
// reference and stays a local. The false asks for lower-case digits, which the IDs are compared
// with.
std::string md5Hex(const std::string& bytes)
{
    CryptoPP::Weak::MD5 md5;
    std::string hex;
    CryptoPP::StringSource(
        bytes, true, new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

// Adds one published QNPDF with a thumbnail and a sales entry to the running server of the base
// fixture. Tests buy it through purchaseFor() and compare what is served with m_pdfBytes;
// m_contentsId is the ID the store returned for it.
class StoreTest : public WebLibFixture {
protected:
    void SetUp() override
    {
        // Has to come first: admin() dereferences an object that the base SetUp creates.
        WebLibFixture::SetUp();
        m_pdfBytes = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
        std::ofstream(m_dir.file("novel.pdf"), std::ios::binary) << m_pdfBytes;
        std::ofstream(m_dir.file("cover.png"), std::ios::binary) << "\x89PNG\r\n\x1a\nfake";
        weblibd::StoreAdmin::Publication p;
        p.file = m_dir.file("novel.pdf");
        p.type = "QNPDF";
        // This name, not that of the file on disk, ends the download address, with its blank
        // written as %20.
        p.publishedName = "The Novel.pdf";
        p.thumbFile = m_dir.file("cover.png");
        p.title = "The Novel";
        p.author = "A. Writer";
        p.distributorName = "Book & Co";
        p.sales = {{"Book & Co", "https://books.example/", "https://books.example/icon.png", 1}};
        auto stamper = std::make_unique<weblibd::PassThroughStamper>(); // the store, not the tag, is under test
        m_contentsId = admin().addPublication(p, *stamper);
    }

    // The data file is named after the download ID, so purchases with different IDs do not
    // overwrite each other in m_dir. Every purchase is enciphered for kLibrary, whoever the user
    // is.
    weblibd::StoreAdmin::Purchase purchaseFor(const std::string& user, const std::string& downloadId)
    {
        weblibd::StoreAdmin::Purchase purchase;
        purchase.userId = user;
        purchase.contentsId = m_contentsId;
        purchase.libraryId = kLibrary;
        purchase.outPath = m_dir.file(downloadId + ".vld");
        purchase.downloadId = downloadId;
        purchase.tag = "Novels/New";
        return purchase;
    }

    std::string m_pdfBytes;
    std::string m_contentsId;
};

TEST_P(StoreTest, PurchaseWritesADataFileTheLibraryDeciphers)
{
    weblibd::StoreAdmin::Purchase purchase = purchaseFor("alice", "store-dl-1");
    std::string globalId = admin().purchase(purchase);
    // The global ID is the MD5 of the store's download ID directly followed by the user ID, here
    // of "store-dl-1alice", so the same store ID yields different global IDs for different users.
    EXPECT_EQ(globalId, md5Hex("store-dl-1alice"));

    // A file enciphered for one library gives an empty optional to another, not garbled text.
    EXPECT_FALSE(DataFileCipher("ffffffffffffffffffffffffffffffff").decipherFile(purchase.outPath));
    std::optional<std::string> plain = DataFileCipher(kLibrary).decipherFile(purchase.outPath);
    ASSERT_TRUE(plain);
    XmlDoc data(*plain);
    ASSERT_TRUE(data.ok()) << *plain;
    EXPECT_EQ(data.one("/*/ContentsType"), "QNPDF");
    EXPECT_EQ(data.one("/*/DownloadID"), "store-dl-1");
    // The data file carries the store's own download ID; the derived global ID is returned to the
    // caller but is not written into it.
    EXPECT_EQ(data.count("/*/GlobalDownloadID"), 0u);
    EXPECT_EQ(data.one("/*/Title"), "The Novel");
    EXPECT_EQ(data.one("/*/DistributorName"), "Book & Co");
    EXPECT_EQ(data.one("/*/SalesTitle1"), "Book & Co");
    EXPECT_EQ(data.one("/*/SalesType1"), "1");
    EXPECT_EQ(data.one("/*/Tag"), "Novels/New");
    std::string contentsUrl = data.one("/*/ContentsURL");
    EXPECT_EQ(contentsUrl.substr(contentsUrl.rfind('/') + 1), "The%20Novel.pdf");

    // The addresses serve the publication and its thumbnail.
    CurlClient::Result file = m_client.get(contentsUrl);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, m_pdfBytes);
    CurlClient::Result thumb = m_client.get(data.one("/*/ThumbURL"));
    EXPECT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.body, readFile(m_dir.file("cover.png")));

    // Another purchase with the same store download ID is refused.
    EXPECT_THROW(admin().purchase(purchaseFor("alice", "store-dl-1")), std::invalid_argument);
}

TEST_P(StoreTest, PurchasedContentRegistersForItsOwnerOnly)
{
    std::string globalId = admin().purchase(purchaseFor("alice", "store-dl-2"));
    // The trailing 1 on each field is the index of the first of DataCount records. Both accounts
    // send this same record, so the different outcome comes from the account alone.
    std::string record = "&DownloadID1=" + globalId + "&ContentsID1=" + m_contentsId + "&FileType1=2";
    XmlDoc own = post("SetContents", "DataCount=1&" + alice("libA") + record);
    EXPECT_EQ(own.one("/SetContents/Status"), "10000");
    XmlDoc other = post("SetContents",
                        std::string("DataCount=1&UserID=bob&AccessCode=") + kBobCode + "&LibraryID=libBob" + record);
    // A refused record shows twice: the answer as a whole has status 10001, and the reason, 20040,
    // stands in the Error element.
    EXPECT_EQ(other.one("/SetContents/Status"), "10001");
    EXPECT_EQ(other.one("/SetContents/Error/Status"), "20040");

    // Another library of the owner is sent the purchase with its addresses.
    XmlDoc list = post("GetContents", alice("libB") + "&DataMax=50");
    EXPECT_EQ(list.one("/GetContents/ContentsNew/DownloadID"), globalId);
    // One decoding must leave the %20 of the address in place, so the answer has to carry it as
    // %2520. Comparing without decode() would compare the encoded form.
    EXPECT_EQ(XmlDoc::decode(list.one("/GetContents/ContentsNew/ContentsURL")),
              url("/store/contents/" + m_contentsId + "/The%20Novel.pdf"));
    EXPECT_EQ(list.one("/GetContents/ContentsNew/FileSize"), std::to_string(m_pdfBytes.size()));
    EXPECT_EQ(XmlDoc::decode(list.one("/GetContents/Sales/Title")), "Book & Co");
}

TEST_P(StoreTest, ServesOnlyPublishedFiles)
{
    // In order: a wrong file name, an unknown contents ID, an encoded climb towards the database
    // file, the content's name under the thumbnail path, and an address without a file name. All
    // must look the same from outside, a plain 404.
    const std::string paths[] = {
        "/store/contents/" + m_contentsId + "/other.pdf",
        "/store/contents/nosuch/The%20Novel.pdf",
        "/store/contents/" + m_contentsId + "/..%2F..%2Fweblibd.sqlite3",
        "/store/thumbs/" + m_contentsId + "/The%20Novel.pdf",
        "/store/contents/" + m_contentsId,
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(m_client.get(url(path)).status, 404) << path;
    }
}

TEST_P(StoreTest, PlainPdfIsIdentifiedByItsDigest)
{
    weblibd::StoreAdmin::Publication p;
    p.file = m_dir.file("novel.pdf");
    p.type = "PDF";
    auto stamper = std::make_unique<weblibd::PassThroughStamper>(); // the store, not the tag, is under test
    // For type PDF the contents ID is the MD5 of the file's bytes. An ID given by the caller that
    // differs from the digest is refused with an exception, as the next lines check.
    EXPECT_EQ(admin().addPublication(p, *stamper), md5Hex(m_pdfBytes));
    p.contentsId = "not-the-digest";
    EXPECT_THROW(admin().addPublication(p, *stamper), std::invalid_argument);
}

// Records what the store asks of its stamper, and writes a marker in place of a real tag.
class RecordingStamper final : public weblibd::ContentsIdStamper {
public:
    void stamp(const std::string& input, const std::string& output, const std::string& contentsId) override
    {
        stamped.push_back(contentsId);
        // The marker follows the unchanged input, so a served body can be checked as the original
        // bytes plus one line that names the ID.
        std::ofstream(output, std::ios::binary) << readFile(input) << "%tag " << contentsId << "\n";
    }
    bool writesTag() const override { return true; }
    std::vector<std::string> stamped;
};

TEST_P(StoreTest, OnlyTaggedTypesAreStampedAndServedStamped)
{
    // Shared by all cases, so its list keeps growing; each case therefore compares with the size
    // taken just before its own publication.
    RecordingStamper stamper;
    struct Case {
        const char* type;
        const char* contentsId;
        bool stamped;
    };
    // The lower-case "qnpdfx" is stamped like "QNPDF", so the type is neither compared by exact
    // case nor limited to that one name. PDF must leave the stamper uncalled.
    const Case cases[] = {{"QNPDF", "given-id-1", true}, {"qnpdfx", "", true}, {"PDF", "", false}};
    for (const Case& c : cases) {
        weblibd::StoreAdmin::Publication p;
        p.file = m_dir.file("novel.pdf");
        p.type = c.type;
        p.contentsId = c.contentsId;
        std::size_t before = stamper.stamped.size();
        std::string id = admin().addPublication(p, stamper);
        EXPECT_EQ(stamper.stamped.size(), before + (c.stamped ? 1 : 0)) << c.type;
        if (c.stamped) {
            // The ID written into the file must be the one addPublication returns, or the served
            // copy would name other content than its address does.
            EXPECT_EQ(stamper.stamped.back(), id) << c.type;
            // No publishedName is set here, so the address ends in the name of the source file.
            // The body must be the stamped copy, not the file that was handed in.
            EXPECT_EQ(m_client.get(url("/store/contents/" + id + "/novel.pdf")).body, m_pdfBytes + "%tag " + id + "\n");
        }
    }
    // An ID given by the caller reaches the stamper unchanged.
    EXPECT_EQ(stamper.stamped.front(), "given-id-1");
}

TEST(DataFileCipherTest, OnlyTheRightLibraryReadsAnIntactFile)
{
    const std::string xml = "<?xml version=\"1.0\"?><d><Title>\xE3\x81\x82</Title></d>";
    DataFileCipher cipher(kLibrary);
    QNBytes file = cipher.encipher(xml);
    // An assertion that stops the test: if the intact file could not be read, the refusals below
    // would prove nothing.
    ASSERT_EQ(cipher.decipher(file), xml);
    EXPECT_NE(cipher.encipher(xml), file) << "every file has a fresh nonce";

    struct Case {
        const char* name;
        std::function<void(QNBytes&)> change;
    };
    // Each change damages one part: byte 6 lies in the format field, byte 10 in the nonce, byte 22
    // in the ciphertext, and the tag ends the file. Flipping a single bit is enough for refusal,
    // and so is one byte more or less. A new header layout needs new offsets here.
    const Case cases[] = {
        {"magic", [](QNBytes& f) { f[0] ^= 1; }},          {"format", [](QNBytes& f) { f[6] ^= 1; }},
        {"nonce", [](QNBytes& f) { f[10] ^= 1; }},         {"ciphertext", [](QNBytes& f) { f[22] ^= 0x80; }},
        {"tag", [](QNBytes& f) { f.back() ^= 1; }},        {"truncated", [](QNBytes& f) { f.resize(f.size() - 1); }},
        {"header only", [](QNBytes& f) { f.resize(20); }}, {"empty", [](QNBytes& f) { f.clear(); }},
        {"appended", [](QNBytes& f) { f.push_back(0); }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so the damage does not add up.
        QNBytes changed = file;
        c.change(changed);
        EXPECT_FALSE(cipher.decipher(changed)) << c.name;
    }
    EXPECT_FALSE(DataFileCipher(kLibrary + "0").decipher(file));
    EXPECT_FALSE(DataFileCipher("").decipher(file));
}

TEST(DataFileCipherTest, FilesThatCannotBeReadGiveNothing)
{
    ScopedTempDir dir;
    DataFileCipher cipher(kLibrary);
    EXPECT_FALSE(cipher.decipherFile(dir.file("missing")));
    // An oversized file is refused before it is read.
    std::filesystem::resize_file((std::ofstream(dir.file("huge")), dir.file("huge")), DataFileCipher::kMaxFileSize + 1);
    // The file is one byte over kMaxFileSize, the smallest size that must be refused. It was
    // created through a temporary stream first, since resize_file needs an existing file.
    EXPECT_FALSE(cipher.decipherFile(dir.file("huge")));
    cipher.encipherToFile("<d/>", dir.file("ok"));
    EXPECT_EQ(cipher.decipherFile(dir.file("ok")), "<d/>");
}
// Covers the StoreTest cases only; the DataFileCipherTest cases need no server and run once.
WEBLIBD_OVER_HTTP_AND_HTTPS(StoreTest);
} // namespace
