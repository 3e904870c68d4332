#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace VellumDBDetail {

class SqliteStatementCache;

// Owns one SQLite connection to one database file. The file is not touched until Open().
// One connection belongs to one thread at a time; use one connection per thread.
class SqliteConnection final {
public:
    explicit SqliteConnection(std::string path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens (creating an empty file if missing) with the busy time-out set. Raises
    // "VellumDataBaseException" with code 0 when the file cannot be opened. Opening an open
    // connection returns the same handle.
    sqlite3* Open();
    // What one connection to a file from outside may cost before its statements are interrupted.
    // The defaults read a library of a few hundred thousand contents; they also bound how many
    // rows, and so how much memory, one file can make a reader take.
    struct WorkLimits {
        std::int64_t maxSteps = 50'000'000; // virtual-machine steps, all statements together
        std::chrono::milliseconds maxTime{60'000}; // wall time since the opening
        int maxValueBytes = 1 << 20; // one text or blob value
        const std::atomic<bool>* cancel = nullptr; // interrupts as soon as it is set
    };
    // Opens a file that came from outside and may be hostile: read-only, never created, with
    // SQLite's defensive mode, untrusted schema (trusted_schema off: no functions with side
    // effects from the schema), triggers and views switched off, query_only on, and a progress
    // handler that interrupts every statement once the limits are spent (workLimitReached() then
    // tells). Raises "VellumDataBaseException" (SQLite's code) when the file cannot be opened.
    sqlite3* OpenUntrusted(const WorkLimits& limits);
    // Whether a statement of an OpenUntrusted connection was interrupted by its limits or cancel.
    bool workLimitReached() const { return m_work.reached; }

    // Closes the connection; harmless when it is not open.
    void Close() noexcept;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    // The prepared statements kept for this connection while it is open (nullptr when closed).
    const std::shared_ptr<SqliteStatementCache>& statements() const { return m_statements; }
    const std::string& path() const { return m_path; }

    // SQLite's last error code and message on this connection (0 and a note when not open).
    int errorCode() const;
    std::string errorMessage() const;

    // Waits this long for a lock held by another connection before a statement fails.
    static constexpr int kBusyTimeoutMs = 600000;
    // The time-out connections opened from now on use (kBusyTimeoutMs unless set; tests shorten
    // it to see what a database that stays busy does).
    static int BusyTimeout();
    static void SetBusyTimeout(int milliseconds);

private:
    struct WorkBudget {
        WorkLimits limits;
        std::chrono::steady_clock::time_point deadline;
        std::int64_t steps = 0;
        bool reached = false;
    };
    static int OnProgress(void* budget);

    std::string m_path;
    sqlite3* m_db = nullptr;
    std::shared_ptr<SqliteStatementCache> m_statements;
    WorkBudget m_work;
};

} // namespace VellumDBDetail
