/*
 * Reads identity values and the last synchronisation date through short-lived table objects, and
 * copies whole databases with SQLite's backup API. The overloads without a path look it up through
 * pathOf and hand it to the overload that does the work.
 */
#include "database/VellumDBUtil.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

#include "database/IdentityAccessCode.h"
#include "common/QNException.h"
#include "database/DatabaseConnection.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"

namespace {

std::string pathOf(int fileKind)
{
    auto path = VellumUtil::GetFilePath(fileKind, true);
    if (!path)
        throw QNException(QNExceptionName::kDataBase, 0, "Could not open the database");
    return *path;
}

[[noreturn]] void raiseCopyFailure(int code, const std::string& reason)
{
    throw QNException(QNExceptionName::kDataBase, code, reason, {{"userinfo", "Failed to copy the database."}});
}

} // namespace

void VellumDBUtil::GetIdentityDBData()
{
    GetIdentityDBData(pathOf(VellumUtil::IdentityDB));
}

void VellumDBUtil::GetIdentityDBData(const std::string& identityDBPath)
{
    VellumDB_Identity identity(identityDBPath);
    identity.OpenContents_DB();
    // A missing row and a row whose value is null both come back as nullopt.
    auto read = [&identity](const char* name) -> std::optional<std::string> {
        auto row = identity.SelectDataFromName(name);
        return row ? row->value : std::nullopt;
    };
    libraryId = read("lid");
    userId = read("aid");
    // Comes after "lid" is read, because the lookup of the access code takes the library ID.
    accessCode = IdentityAccessCode::Read(identity, libraryId);
}

std::optional<std::string> VellumDBUtil::GetDBInfoTableData_LastSyncDate()
{
    return GetDBInfoTableData_LastSyncDate(pathOf(VellumUtil::LibraryDB));
}

std::optional<std::string> VellumDBUtil::GetDBInfoTableData_LastSyncDate(const std::string& libraryDBPath)
{
    VellumDB_ContentsDBInfo info(libraryDBPath);
    info.OpenContents_DB();
    auto row = info.SelectDataFromName("LastSyncDate");
    return row ? row->value : std::nullopt;
}

void VellumDBUtil::CopyDatabase(const std::string& sourcePath, const std::string& destinationPath)
{
    // The source must exist: opening it read-only never creates an empty library by mistake.
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(sourcePath.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the reason, so message and code
        // are taken before it is closed. The handle is null only when SQLite could not allocate
        // it, and closing null does nothing.
        const std::string reason = source ? sqlite3_errmsg(source) : "Could not open the database";
        const int code = source ? sqlite3_errcode(source) : 0;
        sqlite3_close_v2(source);
        raiseCopyFailure(code, reason);
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> sourceGuard(source, sqlite3_close_v2);
    sqlite3_busy_timeout(source, VellumDBDetail::DatabaseConnection::BusyTimeout());

    VellumDBDetail::DatabaseConnection destination(destinationPath);
    destination.Open();

    // SQLite reports a failed init on the destination connection, even when the source is the
    // cause.
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source, "main");
    if (!backup)
        raiseCopyFailure(destination.errorCode(), destination.errorMessage());

    // One step copies every page under one read lock; a lock held elsewhere is waited out.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(VellumDBDetail::DatabaseConnection::BusyTimeout());
    int rc = SQLITE_OK;
    do {
        // With -1 a successful step copies all remaining pages and returns SQLITE_DONE, which ends
        // the loop. Busy or locked results are retried every 20 ms until the deadline, which is
        // checked after the step, so at least one attempt is made.
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
             std::chrono::steady_clock::now() < deadline);
    // Has to run on success and failure alike, before either connection closes: it frees the
    // backup and ends the destination's write transaction.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // When the destination holds no error of its own, the last step's result is reported:
        // SQLITE_BUSY gives code 5 and "database is locked".
        const int code = destination.errorCode() != SQLITE_OK ? destination.errorCode() : rc;
        raiseCopyFailure(code, destination.errorCode() != SQLITE_OK ? destination.errorMessage() : sqlite3_errstr(rc));
    }
}
