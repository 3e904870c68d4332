/*
 * Carries out the operator's changes to the store: it creates accounts, publishes contents with
 * their thumbnails and sales, sells a publication to an account and records program updates. A
 * publication must exist before it can be sold, since a purchase copies its title, author and type
 * from the publication row. Publishing puts the files into the store folder first and takes the
 * database lock afterwards. A purchase holds the lock and one transaction over its checks, its
 * rows and the enciphered data file, so an exception on the way undoes the rows.
 */
#include "tools/weblibd/StoreAdmin.h"

#include <zlib.h>

#include <cryptopp/osrng.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/weblibd/AccountStore.h"
#include "tools/weblibd/ContentsIdStamper.h"
#include "common/DataFileCipher.h"
#include "common/QNUtilCodec.h"
#include "tools/weblibd/PurchaseRecord.h"
#include "tools/weblibd/SalesRecords.h"
#include "tools/weblibd/ServerTempFile.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/StoreFiles.h"
#include "tools/weblibd/StoreUrls.h"
#include "tools/weblibd/Validation.h"
#include "common/VellumUtilFile.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace fs = std::filesystem;

namespace {
// Each random byte becomes two hex digits, so 8 bytes give 16 characters and 16 bytes give 32.
std::string randomHex(std::size_t bytes)
{
    QNBytes data(bytes);
    CryptoPP::AutoSeededRandomPool().GenerateBlock(data.data(), data.size());
    return QNUtil::base16enc(data);
}

// Feeds the file to zlib in 64 KiB blocks, so a large content need not fit in memory, and returns
// eight lower-case hex digits, padded with leading zeros.
std::string crc32Of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[64 * 1024];
    // The last block is usually short: read() fails, yet gcount() tells how many bytes arrived.
    // Without the second test that tail would be missing from the sum. A file of 70000 bytes takes
    // one block of 65536 and one of 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(in.gcount()));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", crc);
    return text;
}

// Codes 2 and 10 are QNPDF and QNPDFX in the name table of dataFileXml. Their contents ID is
// stamped into the file, so it can be chosen freely.
bool carriesTag(const std::string& type)
{
    int code = VellumUtil::contentsTypeStrToEnum(type);
    return code == 2 || code == 10;
}

// An empty value writes no element at all, which is how optional fields drop out of the data file.
// Only the value is escaped, so the name must already be valid XML.
void element(std::string& xml, const std::string& name, const std::string& value)
{
    if (!value.empty()) {
        xml += "  <" + name + ">" + XmlAnswer::escape(value) + "</" + name + ">\n";
    }
}

// Undoes everything since its construction unless commit() succeeds. BEGIN IMMEDIATE takes
// SQLite's write lock at once, so no other connection can write between a check made inside and
// the insert that relies on it. SQLite does not nest BEGIN, so a connection can have only one of
// these open at a time.
class Transaction final {
public:
    explicit Transaction(sqlite::SqliteConnection& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (!m_done) {
            // An exception leaving a destructor would end the program, so a failing ROLLBACK is
            // swallowed.
            try {
                m_db.exec("ROLLBACK");
            } catch (const std::exception&) { }
        }
    }
    void commit()
    {
        m_db.exec("COMMIT");
        // Set only after COMMIT has succeeded; if that throws, the destructor still tries to roll
        // back.
        m_done = true;
    }

private:
    sqlite::SqliteConnection& m_db;
    bool m_done = false;
};
} // namespace

void StoreAdmin::createAccount(const std::string& userId, const std::string& accessCode)
{
    auto lock = m_db.lock();
    AccountStore(m_db, m_clock).createAccount(userId, accessCode);
}

// Draws IDs from 10000 to 2147493647 until one is not in the sales table. The upper end exceeds a
// signed 32-bit integer, hence the 64-bit type. The caller must insert the ID within the same
// transaction, or another writer could take it after the check.
std::int64_t StoreAdmin::newSalesId()
{
    CryptoPP::AutoSeededRandomPool random;
    for (;;) {
        std::int64_t id = 10000 + static_cast<std::int64_t>(random.GenerateWord32(0, 0x7fffffff));
        sqlite::SqliteStatement select(m_db.connection(), "SELECT 1 FROM sales WHERE sales_id = ?");
        select.bind(1, id);
        if (!select.step()) {
            return id;
        }
    }
}

std::string StoreAdmin::addPublication(const Publication& p, ContentsIdStamper& stamper)
{
    if (!fs::is_regular_file(p.file)) {
        throw std::invalid_argument("no such file: " + p.file);
    }
    std::string fileType = VellumUtil::contentsTypeStrToNum(p.type);
    std::string published = p.publishedName.empty() ? fs::path(p.file).filename().string() : p.publishedName;
    // isFreeText checks the length only, so the empty name and the slash are refused separately.
    // The name later becomes the last path component of the content's address.
    if (published.empty() || published.find('/') != std::string::npos || !Validation::isFreeText(published, 255)) {
        throw std::invalid_argument("the published name is a file name: " + published);
    }
    std::string folder = StoreFiles::folder(m_db.dataDir());
    fs::create_directories(folder);

    std::string contentsId = p.contentsId;
    std::string stored;
    if (carriesTag(p.type)) {
        if (contentsId.empty()) {
            contentsId = randomHex(16);
        }
        if (!Validation::isContentsId(contentsId)) {
            throw std::invalid_argument("malformed contents ID: " + contentsId);
        }
        stored = contentsId + ".pdf";
        // The stored file is the stamper's output and not a plain copy of p.file.
        stamper.stamp(p.file, folder + "/" + stored, contentsId);
    } else {
        // Without a tag the library identifies the content by the MD5 of its file.
        ServerTempFile temp(m_db.dataDir());
        // The digest is taken from the copy, so ID and stored bytes agree even if the source file
        // changes meanwhile. The final name is built from the digest, so commit has to come last.
        temp.copyFrom(p.file);
        std::string hash = VellumUtil::GetFileHash(temp.path());
        // An ID given by the caller is accepted only if it equals the digest exactly, letter case
        // included.
        if (hash.empty() || (!contentsId.empty() && contentsId != hash)) {
            throw std::invalid_argument("the contents ID of this type is the file's MD5 digest");
        }
        contentsId = hash;
        stored = contentsId + fs::path(p.file).extension().string();
        temp.commit(folder + "/" + stored);
    }
    std::string thumbName;
    if (!p.thumbFile.empty()) {
        // For contents ID "abc" and the image "cover.png" the stored name is "abc_thumb.png". It
        // depends on the ID, so it can only be formed after the branches above.
        thumbName = contentsId + "_thumb" + fs::path(p.thumbFile).extension().string();
        fs::copy_file(p.thumbFile, folder + "/" + thumbName, fs::copy_options::overwrite_existing);
    }
    // Size and CRC are taken from the stored file, which is the one StoreFiles hands out and may
    // differ from p.file after stamping.
    std::string storedPath = folder + "/" + stored;

    // Stamping, hashing and copying are done by now, so they do not keep others waiting for the
    // lock, and the row is committed only once its files are in place.
    auto lock = m_db.lock();
    Transaction transaction(m_db.connection());
    std::int64_t now = m_clock.now();
    sqlite::SqliteStatement insert(
        m_db.connection(), "INSERT OR REPLACE INTO publication(contents_id, file_type, title, author, keywords,"
                           " distributor_name, distributor_url, file_size, original_file_name, page_count, crc32,"
                           " file_name, thumb_name, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, contentsId).bind(2, fileType).bind(3, p.title).bind(4, p.author).bind(5, p.keywords);
    insert.bind(6, p.distributorName).bind(7, p.distributorUrl);
    insert.bind(8, static_cast<std::int64_t>(fs::file_size(storedPath))).bind(9, published).bind(10, p.pageCount);
    insert.bind(11, crc32Of(storedPath)).bind(12, stored).bind(13, thumbName).bind(14, now).run();
    // The links are inserted in the order of p.sales; dataFileXml sorts by rowid to number the
    // sales in that order.
    for (const Sale& sale : p.sales) {
        std::int64_t id = newSalesId();
        sqlite::SqliteStatement addSale(m_db.connection(),
                                        "INSERT INTO sales(sales_id, title, type, sales_url, icon_url, changed)"
                                        " VALUES(?, ?, ?, ?, ?, ?)");
        addSale.bind(1, id).bind(2, sale.title).bind(3, std::int64_t{sale.type}).bind(4, sale.url);
        addSale.bind(5, sale.iconUrl).bind(6, now).run();
        sqlite::SqliteStatement link(m_db.connection(),
                                     "INSERT INTO publication_sales(contents_id, sales_id) VALUES(?, ?)");
        link.bind(1, contentsId).bind(2, id).run();
    }
    transaction.commit();
    return contentsId;
}

// Takes no lock itself; purchase() calls it with the lock held. DownloadID is written as the store
// gave it, while the contents row is keyed by the converted ID, which goes into the XML only on
// request.
std::string StoreAdmin::dataFileXml(const Purchase& purchase, const std::string& baseUrl)
{
    sqlite::SqliteStatement select(m_db.connection(),
                                   "SELECT file_type, title, author, keywords, distributor_name, distributor_url,"
                                   " original_file_name, thumb_name FROM publication WHERE contents_id = ?");
    select.bind(1, purchase.contentsId);
    if (!select.step()) {
        throw std::invalid_argument("the store has no publication " + purchase.contentsId);
    }
    // Indexed by the numeric code that addPublication stored in file_type.
    static const char* const kTypeNames[] = {"",     "PDF",    "QNPDF", "XMDF",  ".BOOK", "QNM",
                                             "EPUB", "QNEPUB", "VLC",   "QNVLC", "QNPDFX"};
    // std::stoi throws on empty text, so an empty type is read as 0. Code 0 and codes above 10
    // give an empty name, and element() then omits ContentsType.
    int code = std::stoi(select.textAt(0).empty() ? "0" : select.textAt(0));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VellumData>\n";
    element(xml, "ContentsURL", StoreUrls::contentsUrl(baseUrl, purchase.contentsId, select.textAt(6)));
    if (!select.textAt(7).empty()) {
        element(xml, "ThumbURL", StoreUrls::thumbUrl(baseUrl, purchase.contentsId, select.textAt(7)));
    }
    element(xml, "ContentsType", code >= 0 && code <= 10 ? kTypeNames[code] : "");
    element(xml, "DownloadID", purchase.downloadId);
    if (purchase.includeGlobalId) {
        element(xml, "GlobalDownloadID", VellumUtil::ConvertDownloadID(purchase.downloadId, purchase.userId));
    }
    element(xml, "Title", select.textAt(1));
    element(xml, "Author", select.textAt(2));
    element(xml, "Keywords", select.textAt(3));
    element(xml, "DistributorName", select.textAt(4));
    element(xml, "DistributorURL", select.textAt(5));
    select.reset();

    // At most ten sales are written, numbered from 1. If the second has no icon, SalesIconURL2 is
    // left out and the third still uses number 3.
    sqlite::SqliteStatement sales(m_db.connection(), "SELECT s.title, s.sales_url, s.icon_url, s.type FROM sales s"
                                                     " JOIN publication_sales ps ON ps.sales_id = s.sales_id"
                                                     " WHERE ps.contents_id = ? ORDER BY ps.rowid LIMIT 10");
    sales.bind(1, purchase.contentsId);
    for (int n = 1; sales.step(); ++n) {
        std::string number = std::to_string(n);
        element(xml, "SalesTitle" + number, sales.textAt(0));
        element(xml, "SalesURL" + number, sales.textAt(1));
        element(xml, "SalesIconURL" + number, sales.textAt(2));
        element(xml, "SalesType" + number, std::to_string(sales.int64At(3)));
    }
    element(xml, "Tag", purchase.tag);
    xml += "</VellumData>\n";
    return xml;
}

std::string StoreAdmin::purchase(const Purchase& given)
{
    // Works on a copy because a generated download ID must be the same in the XML and in the
    // global ID derived from it.
    Purchase purchase = given;
    if (purchase.downloadId.empty()) {
        purchase.downloadId = randomHex(8);
    }
    if (!Validation::isIdentifier(purchase.downloadId) || !Validation::isIdentifier(purchase.libraryId) ||
        !Validation::isContentsId(purchase.contentsId)) {
        throw std::invalid_argument("malformed download, library or contents ID");
    }
    auto lock = m_db.lock();
    Transaction transaction(m_db.connection());
    if (!AccountStore(m_db, m_clock).exists(purchase.userId)) {
        throw std::invalid_argument("no account " + purchase.userId);
    }
    std::string baseUrl = purchase.baseUrl.empty() ? m_db.setting("public_url") : purchase.baseUrl;
    if (baseUrl.empty()) {
        throw std::invalid_argument("the store's address is unknown: start the server once or give --base-url");
    }
    // Throws when the publication does not exist. This has to come before the INSERT ... SELECT
    // below, which would otherwise insert no row and report no error.
    std::string xml = dataFileXml(purchase, baseUrl);
    std::string globalId = VellumUtil::ConvertDownloadID(purchase.downloadId, purchase.userId);

    std::int64_t now = m_clock.now();
    std::string nowText = ServerClock::format(now);
    // The parameters are numbered because ?3 is used twice: download_date and last_modify start
    // out equal.
    sqlite::SqliteStatement insert(
        m_db.connection(), "INSERT INTO contents(download_id, user_id, contents_id, file_type, download_date,"
                           " last_modify, downloaded, title, author, keywords, distributor_name, distributor_url,"
                           " changed)"
                           " SELECT ?1, ?2, contents_id, file_type, ?3, ?3, 'false', title, author, keywords,"
                           " distributor_name, distributor_url, ?4 FROM publication WHERE contents_id = ?5");
    insert.bind(1, globalId).bind(2, purchase.userId).bind(3, nowText).bind(4, now).bind(5, purchase.contentsId);
    sqlite::SqliteStatement used(m_db.connection(), "SELECT 1 FROM contents WHERE download_id = ?");
    used.bind(1, globalId);
    // Stops a reused download ID before any row is written, with a message that names it.
    if (used.step()) {
        throw std::invalid_argument("the download ID " + purchase.downloadId + " was used before");
    }
    insert.run();
    PurchaseRecord::record(m_db, globalId, purchase.userId, purchase.contentsId, now);
    sqlite::SqliteStatement sales(m_db.connection(),
                                  "INSERT OR IGNORE INTO contents_sales(download_id, sales_id)"
                                  " SELECT ?, sales_id FROM publication_sales WHERE contents_id = ?");
    sales.bind(1, globalId).bind(2, purchase.contentsId).run();

    // The file is written before COMMIT: if enciphering throws, the rows are rolled back and the
    // account is left with no purchase that lacks its data file.
    DataFileCipher(purchase.libraryId).encipherToFile(xml, purchase.outPath);
    transaction.commit();
    return globalId;
}

// An empty os is stored as "*". The single statement is atomic by itself, so no Transaction is
// needed.
void StoreAdmin::setUpdate(const std::string& program, const std::string& os, const std::string& version,
                           const std::string& downloadUrl, const std::string& referUrl, bool force)
{
    if (program.empty() || version.empty()) {
        throw std::invalid_argument("program and version are needed");
    }
    auto lock = m_db.lock();
    sqlite::SqliteStatement upsert(
        m_db.connection(), "INSERT OR REPLACE INTO update_manifest(program, os, version, download_url, refer_url,"
                           " force_update) VALUES(?, ?, ?, ?, ?, ?)");
    upsert.bind(1, program).bind(2, os.empty() ? std::string("*") : os).bind(3, version).bind(4, downloadUrl);
    upsert.bind(5, referUrl).bind(6, std::int64_t{force ? 1 : 0}).run();
}

} // namespace weblibd
