#include "tools/weblibd/WebLibDatabase.h"

#include <sys/stat.h>

#include <filesystem>

#include "sqlite/SqliteStatement.h"

namespace weblibd {

namespace {
// Runs at every start, so each statement must do nothing when its object exists. For the same
// reason, editing a column here does not alter a table that a data folder already has; that needs
// a step of its own, as the purchase table has below. AUTOINCREMENT on contents.seq means the
// number of a deleted row is not given out again, so later rows always sort after earlier ones.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS account(
  user_id TEXT PRIMARY KEY, code_salt TEXT NOT NULL, code_hash TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS library(
  library_id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES account(user_id),
  sync_run INTEGER NOT NULL DEFAULT 0, sync_started INTEGER NOT NULL DEFAULT 0,
  labels_asked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS contents(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  download_id TEXT NOT NULL UNIQUE, user_id TEXT NOT NULL REFERENCES account(user_id),
  contents_id TEXT NOT NULL DEFAULT '', file_type TEXT NOT NULL DEFAULT '',
  download_date TEXT NOT NULL DEFAULT '', last_access_date TEXT NOT NULL DEFAULT '',
  last_modify TEXT NOT NULL DEFAULT '', downloaded TEXT NOT NULL DEFAULT '',
  recycle_bin TEXT NOT NULL DEFAULT '', delete_flag INTEGER NOT NULL DEFAULT 0,
  file_size INTEGER, original_file_name TEXT NOT NULL DEFAULT '', page_count INTEGER,
  label_id TEXT NOT NULL DEFAULT '', title TEXT NOT NULL DEFAULT '', author TEXT NOT NULL DEFAULT '',
  keywords TEXT NOT NULL DEFAULT '', distributor_name TEXT NOT NULL DEFAULT '',
  distributor_url TEXT NOT NULL DEFAULT '',
  changed INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS contents_by_user ON contents(user_id, seq);
CREATE INDEX IF NOT EXISTS contents_by_cid ON contents(user_id, contents_id);
CREATE TABLE IF NOT EXISTS contents_sales(
  download_id TEXT NOT NULL, sales_id INTEGER NOT NULL, PRIMARY KEY(download_id, sales_id));
CREATE TABLE IF NOT EXISTS library_known(
  library_id TEXT NOT NULL, download_id TEXT NOT NULL, run INTEGER NOT NULL, stamp INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(library_id, download_id));
CREATE TABLE IF NOT EXISTS run_list(
  library_id TEXT NOT NULL, position INTEGER NOT NULL, seq INTEGER NOT NULL, is_new INTEGER NOT NULL,
  PRIMARY KEY(library_id, position)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS label(
  user_id TEXT NOT NULL, label_id TEXT NOT NULL, name TEXT NOT NULL DEFAULT '',
  last_modify TEXT NOT NULL DEFAULT '', delete_flag INTEGER NOT NULL DEFAULT 0, changed INTEGER NOT NULL,
  PRIMARY KEY(user_id, label_id));
CREATE TABLE IF NOT EXISTS sales(
  sales_id INTEGER PRIMARY KEY, title TEXT NOT NULL DEFAULT '', type INTEGER NOT NULL DEFAULT 0,
  sales_url TEXT NOT NULL DEFAULT '', icon_url TEXT NOT NULL DEFAULT '',
  delete_flag INTEGER NOT NULL DEFAULT 0, changed INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS publication(
  contents_id TEXT PRIMARY KEY, file_type TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '', keywords TEXT NOT NULL DEFAULT '',
  distributor_name TEXT NOT NULL DEFAULT '', distributor_url TEXT NOT NULL DEFAULT '',
  file_size INTEGER NOT NULL, original_file_name TEXT NOT NULL, page_count INTEGER,
  crc32 TEXT NOT NULL, file_name TEXT NOT NULL, thumb_name TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS publication_sales(
  contents_id TEXT NOT NULL, sales_id INTEGER NOT NULL, PRIMARY KEY(contents_id, sales_id));
CREATE TABLE IF NOT EXISTS update_manifest(
  program TEXT NOT NULL, os TEXT NOT NULL, version TEXT NOT NULL, download_url TEXT NOT NULL,
  refer_url TEXT NOT NULL, force_update INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(program, os));
CREATE TABLE IF NOT EXISTS fault(
  api TEXT PRIMARY KEY, kind TEXT NOT NULL, status TEXT NOT NULL DEFAULT '',
  delay_ms INTEGER NOT NULL DEFAULT 0, remaining INTEGER NOT NULL DEFAULT -1);
CREATE TABLE IF NOT EXISTS setting(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS purchase(
  download_id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES account(user_id),
  contents_id TEXT NOT NULL, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS purchase_by_cid ON purchase(contents_id, user_id);
)SQL";

// A data folder from before the store kept its sales apart: the contents rows of the store's own
// publications stand for the sales (it cannot tell a purchase from a claim any more); rows of
// contents the store never offered were claims, not sales.
const char* const kSalesFromContents = "INSERT OR IGNORE INTO purchase(download_id, user_id, contents_id, created)"
                                       " SELECT download_id, user_id, contents_id, changed FROM contents"
                                       " WHERE contents_id IN (SELECT contents_id FROM publication)";

// Reads SQLite's own catalogue, so the result depends on when it is called: after kSchema has run,
// it is true for every table listed there.
bool hasTable(sqlite::SqliteConnection& db, const char* name)
{
    sqlite::SqliteStatement select(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    select.bind(1, std::string(name));
    return select.step();
}

// Called from the initializer list, because the folder must exist before SQLite can create a file
// in it. An existing folder is no error, and its mode is set again at each start.
std::string prepareFolder(const std::string& dataDir)
{
    std::filesystem::create_directories(dataDir);
    // The folder holds account data and the storage secret: the owner only.
    ::chmod(dataDir.c_str(), 0700);
    return dataDir + "/weblibd.sqlite3";
}
} // namespace

WebLibDatabase::WebLibDatabase(const std::string& dataDir) : m_dataDir(dataDir), m_db(prepareFolder(dataDir))
{
    sqlite::SqliteConnection::OpenOptions options;
    // WAL with a busy time-out, so that the admin commands of another process can write while
    // the server runs.
    options.busyTimeoutMs = 10000;
    // These run while the connection is opened, before the transaction below: SQLite cannot switch
    // to WAL inside a transaction and ignores a change of foreign_keys there. Foreign keys are off
    // by default and are set per connection, so without this the REFERENCES clauses would not be
    // enforced.
    options.setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON";
    m_db.open(options);
    // One transaction: the sales are carried over exactly once, or not at all and again next time.
    m_db.exec("BEGIN IMMEDIATE");
    // Both questions must come before kSchema, which creates both tables. A new folder gives false
    // and false, so there is nothing to copy; an older one has contents but no purchase and is
    // copied; from the next start on both are true and the copy is skipped, so purchases removed
    // later do not come back.
    const bool hadSales = hasTable(m_db, "purchase");
    const bool hadContents = hasTable(m_db, "contents");
    m_db.exec(kSchema);
    if (hadContents && !hadSales) {
        m_db.exec(kSalesFromContents);
    }
    m_db.exec("COMMIT");
}

std::string WebLibDatabase::setting(const std::string& key, const std::string& fallback)
{
    sqlite::SqliteStatement select(m_db, "SELECT value FROM setting WHERE key = ?");
    select.bind(1, key);
    // A stored empty text counts as set and is returned as it is; the fallback stands only for a
    // missing row.
    return select.step() ? select.textAt(0) : fallback;
}

void WebLibDatabase::setSetting(const std::string& key, const std::string& value)
{
    // One statement covers both the new and the existing key, so there is no gap between a look-up
    // and a write in which another process could insert the same key. It relies on key being the
    // primary key.
    sqlite::SqliteStatement upsert(m_db, "INSERT INTO setting(key, value) VALUES(?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key).bind(2, value).run();
}

} // namespace weblibd
