/*
 * Gives a test one library, one server account and one bucket, plus short ways to seed and inspect
 * both sides. SetUp has to finish first, because it stores the bucket and certificate settings
 * that later storage requests rely on. Helpers for the server's side go through serverExec and
 * serverValue, which lock its database for one statement at a time. Helpers for the library open
 * its database anew on each call, so a check reads what a separate program run has just written.
 * Storage readers fetch into scratch files in the bundle folder and read them back.
 */
#include "tests/integration/sync/SyncFixture.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sqlite3.h>
#include <sstream>

#include "common/QNHttpTransfer.h"
#include "database/DatabaseStatement.h"
#include "common/VellumConfigFile.h"
#include "tools/weblibd/StorageSettings.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"
#include "tools/weblibd/WebLibDatabase.h"

void SyncFixture::SetUp()
{
    // m_bundle, m_certificates and m_server are used below without being created here, so the base
    // set-up has to run first.
    RegistrationFixture::SetUp();
    auto& s3 = S3rverProcess::Shared();
    m_bucket = s3.CreateBucket();
    const std::string trusted = m_bundle->path() + "/trusted-cas.pem";
    // A PEM file may hold several certificates one after another, so joining both CA files lets a
    // single path cover the reference server and the storage server.
    writeFile(trusted, readFile(m_certificates.caFile()) + readFile(s3.caFile()));
    VellumConfigFile().SetConfigInfo("ca_bundle", trusted);
    QNHttpTransfer::SetCABundle(trusted);
    weblibd::StorageSettings storage;
    storage.host = s3.host();
    storage.bucket = m_bucket;
    storage.accessId = S3rverProcess::kAccessKey;
    storage.secretKey = "S3RVER";
    // Held until SetUp returns, so the settings are saved under the same lock that the server
    // helpers take.
    auto lock = m_server->database().lock();
    weblibd::StorageSettings::save(m_server->database(), storage);
}

void SyncFixture::TearDown()
{
    RegistrationFixture::TearDown();
}

void SyncFixture::serverExec(const std::string& sql)
{
    // The lock covers this one call. A helper that calls serverExec several times, such as
    // serverSale, releases it between statements.
    auto lock = m_server->database().lock();
    m_server->database().connection().exec(sql);
}

std::string SyncFixture::serverValue(const std::string& sql)
{
    auto lock = m_server->database().lock();
    sqlite3_stmt* statement = nullptr;
    std::string value;
    // Only the first column of the first row is read. A statement that fails to prepare, an empty
    // result and an SQL NULL all leave the value empty, so a caller cannot tell them apart.
    if (sqlite3_prepare_v2(m_server->database().connection().handle(), sql.c_str(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // Finalizing a null statement does nothing, so a failed prepare needs no path of its own.
    sqlite3_finalize(statement);
    return value;
}

std::int64_t SyncFixture::serverNow() const
{
    return m_clock->now();
}

void SyncFixture::serverContent(const std::string& downloadId, const std::string& contentsId, const std::string& title,
                                const std::string& labelId, std::int64_t age)
{
    // The change time counts back from the server's clock: at 1000 with an age of 100 the row says
    // 900. An age of 0 makes the content as new as the server's present.
    serverExec("INSERT INTO contents(download_id, user_id, contents_id, file_type, title, author, file_size,"
               " original_file_name, page_count, label_id, download_date, changed) VALUES('" +
               downloadId + "', '" + kUser + "', '" + contentsId + "', '1', '" + title + "', 'Server Author', 5, '" +
               title + ".pdf', 3, '" + labelId + "', '2026-01-02 03:04:05', " + std::to_string(serverNow() - age) +
               ")");
}

void SyncFixture::serverLabel(const std::string& labelId, const std::string& name, bool deleted, std::int64_t age)
{
    // Replacing lets a test call this again for the same label to rename it or mark it deleted.
    // Deletion is only a flag; the row itself stays.
    serverExec("INSERT OR REPLACE INTO label(user_id, label_id, name, last_modify, delete_flag, changed) VALUES('" +
               std::string(kUser) + "', '" + labelId + "', '" + name + "', '2026-01-01 00:00:00', " +
               (deleted ? "1" : "0") + ", " + std::to_string(serverNow() - age) + ")");
}

void SyncFixture::serverSale(std::int64_t salesId, const std::string& title,
                             const std::vector<std::string>& downloadIds, std::int64_t age)
{
    serverExec("INSERT OR REPLACE INTO sales(sales_id, title, type, sales_url, icon_url, changed) VALUES(" +
               std::to_string(salesId) + ", '" + title + "', 1, 'https://store.invalid/" + title +
               "', 'https://store.invalid/icon.png', " + std::to_string(serverNow() - age) + ")");
    // A pair that is already linked is skipped, so the same sale can be written again with a new
    // title or age.
    for (const auto& id : downloadIds)
        serverExec("INSERT OR IGNORE INTO contents_sales(download_id, sales_id) VALUES('" + id + "', " +
                   std::to_string(salesId) + ")");
}

std::int32_t SyncFixture::localContent(const std::string& downloadId, const std::string& contentsId,
                                       const std::string& title, const std::string& fileBytes, bool registered)
{
    // Both names derive from the contents ID: "c-d1" gives "fc-d1" and "tc-d1". Contents sharing
    // that ID would therefore overwrite each other's files.
    const std::string fileName = "f" + contentsId;
    const std::string thumbName = "t" + contentsId;
    writeFile(contentsFolder() + "/" + fileName, fileBytes);
    writeFile(contentsFolder() + "/" + thumbName, "thumb of " + title);
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    VellumDB_contentstable row;
    row.contents_id = contentsId;
    row.download_id = downloadId;
    row.original_file_name = title + ".pdf";
    row.file_name = fileName;
    row.file_type = "1";
    row.last_modify = "2026-01-01 00:00:00";
    row.file_size = static_cast<std::int32_t>(fileBytes.size());
    row.registerd = registered ? 1 : 0;
    row.global_id = 1;
    const std::int32_t id = contents.InsertData(row);
    VellumDB_ContentsInfo infos(libraryPath());
    infos.OpenContents_DB();
    VellumDB_contentsinfotable info;
    // The information row is tied to the contents row by this id, so the contents row must be
    // inserted first.
    info.id = id;
    info.title = title;
    info.author = "Local Author";
    info.thumb_filename = thumbName;
    info.download_date = "2026-01-01 00:00:00";
    infos.InsertData(info);
    return id;
}

std::string SyncFixture::libraryPath() const
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

std::string SyncFixture::readFile(const std::string& path) const
{
    // Binary mode keeps the bytes exact for comparisons. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SyncFixture::writeFile(const std::string& path, const std::string& bytes) const
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // caller goes on. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> SyncFixture::storedObject(int kind, const std::string& name)
{
    const std::string path = m_bundle->path() + "/fetched-object";
    // Each call uses the same scratch path, so the previous object is removed first and cannot
    // pass for this one. Removing an absent file is no error.
    std::filesystem::remove(path);
    VLOperationExchangeWithAmazonS3 get(kind, name, path, std::nullopt, nullptr, false, nullptr);
    get.start();
    if (get.statusCode() != 200)
        return std::nullopt;
    return readFile(path);
}

std::vector<std::string> SyncFixture::storedContentKeys()
{
    std::vector<std::string> keys;
    const std::string path = m_bundle->path() + "/listing.xml";
    VLOperationExchangeWithAmazonS3 save(S3ListContents, "", path, std::nullopt, nullptr, false, nullptr);
    save.start();
    const std::string xml = readFile(path);
    // The group stops at the next "<", so keys standing on one line are still matched one by one.
    const std::regex key("<Key>([^<]*)</Key>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), key); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

std::vector<VellumDB_contentstable> SyncFixture::localRows()
{
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    std::vector<VellumDB_contentstable> rows;
    contents.GetAllData(rows);
    return rows;
}

VellumDB_contentstable SyncFixture::rowOf(const std::string& downloadId)
{
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    return contents.SelectDataByColumn("download_id", downloadId).value_or(VellumDB_contentstable{});
}

std::int32_t SyncFixture::idOf(const std::string& downloadId)
{
    // An unknown download ID gives the id of a default-made row, not an error.
    return rowOf(downloadId).id;
}

VellumDB_contentsinfotable SyncFixture::infoOf(std::int32_t id)
{
    VellumDB_ContentsInfo infos(libraryPath());
    infos.OpenContents_DB();
    return infos.SelectDataByColumn("id", std::to_string(id)).value_or(VellumDB_contentsinfotable{});
}

std::string SyncFixture::labelOf(std::int32_t id)
{
    VellumDB_ContentsTag tags(libraryPath());
    tags.OpenContents_DB();
    auto tag = tags.SelectDataByColumn("id", std::to_string(id));
    // A content without a tag row and a tag row without a label ID both give "".
    return tag ? tag->label_id.value_or("") : std::string();
}

std::vector<std::int32_t> SyncFixture::salesOf(std::int32_t id)
{
    VellumDB_ContentsSales links(libraryPath());
    links.OpenContents_DB();
    std::vector<std::int32_t> ids;
    for (const auto& link : links.SelectDataByColumn("id", std::to_string(id)))
        ids.push_back(link.sales_id);
    return ids;
}

bool SyncFixture::labelExists(const std::string& labelId)
{
    VellumDB_Label labels(libraryPath());
    labels.OpenContents_DB();
    // The delete flag is not looked at, so a label that was removed but still has its row counts
    // as existing.
    return labels.SelectDataByColumn("label_id", labelId).has_value();
}

void SyncFixture::removeLocalRow(std::int32_t id)
{
    sqlite3* db = nullptr;
    sqlite3_open(libraryPath().c_str(), &db);
    // The string holds two statements, which sqlite3_exec runs in turn. They name only the
    // contents and information tables, not the tag or sales rows of the id.
    const std::string sql = "DELETE FROM library_contents WHERE id = " + std::to_string(id) +
                            "; DELETE FROM library_contents_info WHERE id = " + std::to_string(id);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
