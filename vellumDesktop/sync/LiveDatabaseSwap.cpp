#include "LiveDatabaseSwap.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "QNException.h"
#include "QNUtilFile.h"

namespace {

constexpr int kBusyTimeoutMs = 600000;

[[noreturn]] void raiseDatabase(sqlite3* db, const std::string& what)
{
    throw QNException(QNExceptionName::kDataBase, db ? sqlite3_errcode(db) : 0,
                      db ? sqlite3_errmsg(db) : "Could not open the database", {{"userinfo", what}});
}

[[noreturn]] void raiseOS(const std::string& what)
{
    const int code = errno;
    throw QNException(QNExceptionName::kOSError, code, what + ": " + std::strerror(code));
}

void syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        raiseOS("Could not open " + path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        raiseOS("Could not flush " + path);
}

} // namespace

LiveDatabaseSwap::LiveDatabaseSwap(std::string livePath) : m_livePath(std::move(livePath)) {}

LiveDatabaseSwap::~LiveDatabaseSwap()
{
    if (m_live)
        sqlite3_close_v2(m_live);
}

void LiveDatabaseSwap::Open()
{
    if (m_live)
        return;
    if (sqlite3_open_v2(m_livePath.c_str(), &m_live, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string reason = m_live ? sqlite3_errmsg(m_live) : "Could not open the database";
        sqlite3_close_v2(m_live);
        m_live = nullptr;
        throw QNException(QNExceptionName::kDataBase, 0, reason, {{"userinfo", "Failed to copy the database."}});
    }
    sqlite3_busy_timeout(m_live, kBusyTimeoutMs);
}

void LiveDatabaseSwap::Execute(const char* sql)
{
    if (sqlite3_exec(m_live, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseDatabase(m_live, "Failed to copy the database.");
}

std::int64_t LiveDatabaseSwap::DataVersion()
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_live, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        raiseDatabase(m_live, "Failed to copy the database.");
    std::int64_t version = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

void LiveDatabaseSwap::TakeWorkingCopy(const std::string& workPath)
{
    Open();
    // The version is read under the same read lock as the snapshot is taken.
    Execute("BEGIN");
    try {
        Execute("SELECT count(*) FROM sqlite_master");
        m_snapshotVersion = DataVersion();
        QNUtil::removeFileIfExist(workPath);
        sqlite3* work = nullptr;
        if (sqlite3_open_v2(workPath.c_str(), &work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(work);
            throw QNException(QNExceptionName::kDataBase, 0, "Could not create " + workPath,
                              {{"userinfo", "Failed to copy the database."}});
        }
        sqlite3_backup* backup = sqlite3_backup_init(work, "main", m_live, "main");
        const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        const std::string message = sqlite3_errmsg(work);
        sqlite3_close_v2(work);
        if (rc != SQLITE_DONE)
            throw QNException(QNExceptionName::kDataBase, rc, message, {{"userinfo", "Failed to copy the database."}});
    } catch (...) {
        sqlite3_exec(m_live, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Execute("COMMIT");
}

bool LiveDatabaseSwap::ReplaceIfUnchanged(const std::string& workPath)
{
    Open();
    // The write lock keeps other writers out until the new file is in place; readers go on.
    Execute("BEGIN IMMEDIATE");
    try {
        if (DataVersion() != m_snapshotVersion) {
            Execute("ROLLBACK");
            return false;
        }
        ReplaceFile(workPath, m_livePath);
    } catch (...) {
        sqlite3_exec(m_live, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The connection still holds the replaced file; it is released with it.
    sqlite3_exec(m_live, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_live);
    m_live = nullptr;
    return true;
}

void LiveDatabaseSwap::ReplaceFile(const std::string& source, const std::string& destination)
{
    syncPath(source, O_RDONLY);
    if (::rename(source.c_str(), destination.c_str()) != 0)
        raiseOS("Could not replace " + destination);
    syncPath(QNUtil::deletingLastPathComponent(destination), O_RDONLY | O_DIRECTORY);
}
