#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace sqlite {

class SqliteStatementCache;

// Owns one SQLite connection to one database file. The file is not touched until open(). Failures
// raise SqliteError. One connection belongs to one thread at a time (it is opened without SQLite's
// own mutex); a connection shared by threads needs the owner's lock around every use.
class SqliteConnection final {
public:
    explicit SqliteConnection(std::string path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    struct OpenOptions {
        bool create = true; // create an empty file when it is missing
        int busyTimeoutMs = 0; // how long a statement waits for another connection's lock; 0 fails at once
        bool strictNames = false; // a double-quoted word is always a name, never a text literal
        std::string setup; // statements run right after opening (pragmas such as the journal mode)
    };
    // Opens read-write with the options. Opening an open connection returns the same handle.
    sqlite3* open(const OpenOptions& options);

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
    // effects from the schema), triggers and views switched off, query_only on, strict names, and a
    // progress handler that interrupts every statement once the limits are spent
    // (workLimitReached() then tells).
    sqlite3* openUntrusted(const WorkLimits& limits);
    // Whether a statement of an openUntrusted connection was interrupted by its limits or cancel.
    bool workLimitReached() const { return m_work.reached; }

    // Closes the connection; harmless when it is not open. Statements still out finalize when
    // they are destroyed, and the connection goes with the last of them.
    void close() noexcept;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    // The prepared statements kept for this connection while it is open (nullptr when closed).
    const std::shared_ptr<SqliteStatementCache>& statements() const { return m_statements; }
    const std::string& path() const { return m_path; }

    // Runs statements without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(const std::string& sql);
    std::int64_t lastInsertRowid() const;
    int changes() const;

    // SQLite's last error code and message on this connection (0 and a note when not open).
    int errorCode() const;
    std::string errorMessage() const;

private:
    struct WorkBudget {
        WorkLimits limits;
        std::chrono::steady_clock::time_point deadline;
        std::int64_t steps = 0;
        bool reached = false;
    };
    static int OnProgress(void* budget);
    // Takes the handle of a connection that opened, or closes it and raises.
    sqlite3* adopt(sqlite3* db);

    std::string m_path;
    sqlite3* m_db = nullptr;
    std::shared_ptr<SqliteStatementCache> m_statements;
    WorkBudget m_work;
};

} // namespace sqlite
