/*
 * Copies a live SQLite database to a working file and later copies that file back, provided the
 * live database has not changed in between. TakeWorkingCopy remembers the live file's change
 * counter and ReplaceIfUnchanged compares it, so both must be called in that order on the same
 * object. They share one connection, opened on first use. ReplaceFile stands apart: it puts one
 * file in place of another by renaming.
 */
#include "sync/LiveDatabaseSwap.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/QNException.h"
#include "common/QNUtilFile.h"

namespace {

// Ten minutes, used both for SQLite's own waiting and for the retry loop in ReplaceIfUnchanged.
constexpr int kBusyTimeoutMs = 600000;

[[noreturn]] void raiseDatabase(sqlite3* db, const std::string& what)
{
    throw QNException(QNExceptionName::kDataBase, db ? sqlite3_errcode(db) : 0,
                      db ? sqlite3_errmsg(db) : "Could not open the database", {{"userinfo", what}});
}

[[noreturn]] void raiseOS(const std::string& what)
{
    // Saved before the message is put together, since the calls that build it may change errno.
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

LiveDatabaseSwap::LiveDatabaseSwap(std::string livePath) : m_livePath(std::move(livePath))
{ }

LiveDatabaseSwap::~LiveDatabaseSwap()
{
    if (m_live)
        sqlite3_close_v2(m_live);
}

void LiveDatabaseSwap::Open()
{
    if (m_live)
        return;
    // Opened without the create flag, so a missing live database is an error and not silently a
    // new, empty one.
    if (sqlite3_open_v2(m_livePath.c_str(), &m_live, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string reason = m_live ? sqlite3_errmsg(m_live) : "Could not open the database";
        // SQLite usually hands out a handle even when opening fails. It carries the error text and
        // still has to be closed; the null pointer set next lets a later Open try again.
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

// Reads the counter from the file's header, not through the connection. A file too short to hold
// all four bytes raises an exception instead of yielding a partial number.
std::uint32_t LiveDatabaseSwap::ChangeCounter() const
{
    const int fd = ::open(m_livePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseOS("Could not open " + m_livePath);
    unsigned char bytes[4] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 24); // big-endian, at offset 24
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes))
        throw QNException(QNExceptionName::kDataBase, 0, "The database header could not be read",
                          {{"userinfo", "Failed to copy the database."}});
    // Bytes 0, 0, 1, 2 give 256 + 2 = 258. Each is widened to unsigned first, so that shifting a
    // high byte by 24 can't run into a sign bit.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

void LiveDatabaseSwap::TakeWorkingCopy(const std::string& workPath)
{
    Open();
    // The version is read under the same read lock as the snapshot is taken.
    Execute("BEGIN");
    try {
        // BEGIN alone takes no lock; this first read is what starts the read transaction, so it
        // has to precede the counter.
        Execute("SELECT count(*) FROM sqlite_master");
        m_snapshotCounter = ChangeCounter();
        // Clears away a working file left by an earlier run, so the copy starts from an empty
        // database.
        QNUtil::removeFileIfExist(workPath);
        sqlite3* work = nullptr;
        if (sqlite3_open_v2(workPath.c_str(), &work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(work);
            throw QNException(QNExceptionName::kDataBase, 0, "Could not create " + workPath,
                              {{"userinfo", "Failed to copy the database."}});
        }
        sqlite3_backup* backup = sqlite3_backup_init(work, "main", m_live, "main");
        // -1 copies all pages in one step, and success is SQLITE_DONE, not SQLITE_OK. If the
        // backup could not be set up, finishing the null pointer is harmless and the error code
        // set here leads to the throw below.
        const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        // Copied before the close, because the text belongs to the handle.
        const std::string message = sqlite3_errmsg(work);
        sqlite3_close_v2(work);
        if (rc != SQLITE_DONE)
            throw QNException(QNExceptionName::kDataBase, rc, message, {{"userinfo", "Failed to copy the database."}});
    } catch (...) {
        // Calls SQLite directly, as Execute could throw and replace the exception being passed on.
        sqlite3_exec(m_live, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Execute("COMMIT");
}

bool LiveDatabaseSwap::ReplaceIfUnchanged(const std::string& workPath)
{
    Open();
    sqlite3* work = nullptr;
    if (sqlite3_open_v2(workPath.c_str(), &work, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string reason = work ? sqlite3_errmsg(work) : "Could not open the database";
        sqlite3_close_v2(work);
        throw QNException(QNExceptionName::kDataBase, 0, reason, {{"userinfo", "Failed to copy the database."}});
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> workGuard(work, sqlite3_close_v2);
    // Here the live database is the destination, so the errors of the copy are read from m_live.
    sqlite3_backup* backup = sqlite3_backup_init(m_live, "main", work, "main");
    if (!backup)
        raiseDatabase(m_live, "Failed to copy the database.");
    // Has to run before raiseDatabase, since finishing is what records a failed step's error on
    // the destination connection.
    auto finish = [&backup] {
        const int rc = sqlite3_backup_finish(backup); // an unfinished copy is rolled back
        backup = nullptr;
        return rc;
    };

    // A step of no pages takes the live database's write lock and keeps it until the copy is
    // finished or given up: from here on nobody commits, so the check below holds for the copy.
    int rc = SQLITE_OK;
    // A steady clock keeps the limit unaffected by changes to the system time. The limit is
    // checked after a try, so there is at least one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    do {
        rc = sqlite3_backup_step(backup, 0);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        finish();
        raiseDatabase(m_live, "Failed to copy the database.");
    }
    try {
        // A different counter means the snapshot is out of date: the copy is given up before any
        // page is transferred, and the working file stays where it is.
        if (ChangeCounter() != m_snapshotCounter) {
            finish();
            return false;
        }
    } catch (...) {
        finish();
        throw;
    }
    rc = sqlite3_backup_step(backup, -1);
    const int finished = finish();
    // Both results count: the step must have reached the last page and finishing must have
    // reported no error.
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        raiseDatabase(m_live, "Failed to copy the database.");
    // Closes the working database before its file is deleted.
    workGuard.reset();
    QNUtil::removeFileIfExist(workPath);
    return true;
}

// The source is flushed first, so the new name doesn't come to stand for data not yet on disk. The
// rename then replaces the destination in one step, which requires both paths to be on the same
// file system. Flushing the folder last makes the rename itself durable.
void LiveDatabaseSwap::ReplaceFile(const std::string& source, const std::string& destination)
{
    syncPath(source, O_RDONLY);
    if (::rename(source.c_str(), destination.c_str()) != 0)
        raiseOS("Could not replace " + destination);
    syncPath(QNUtil::deletingLastPathComponent(destination), O_RDONLY | O_DIRECTORY);
}
