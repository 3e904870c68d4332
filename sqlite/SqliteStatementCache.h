#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// The prepared statements of one connection, kept by their text so that a statement run once per
// row is compiled once per connection. A statement is lent to one user at a time; a second user of
// the same text while it is lent gets a statement of its own. At most kCapacity statements are
// kept (the least recently used idle one goes first). Belongs to the connection's thread.
class SqliteStatementCache final {
public:
    static constexpr std::size_t kCapacity = 64;

    explicit SqliteStatementCache(sqlite3* db);
    // Finalizes the idle statements; those still lent are finalized when they come back.
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    struct Lease {
        sqlite3_stmt* statement = nullptr; // nullptr when the text could not be prepared
        int result = 0; // SQLite's result code of the prepare
        bool kept = false; // whether it goes back to the cache on release()
    };
    // A statement for the text, reset with no bindings; one that is not kept is the caller's
    // to finalize.
    Lease acquire(std::string_view sql);
    // Takes a kept statement back: resets it (ending any read it holds) and clears its bindings.
    void release(sqlite3_stmt* statement);
    // Finalizes every idle statement and keeps none from now on (the connection is closing).
    void close();
    // How many statements are kept (lent or idle).
    std::size_t size() const { return m_entries.size(); }
    sqlite3* connection() const { return m_db; }

private:
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool lent = false;
        std::uint64_t lastUse = 0;
    };
    void evictOne();

    sqlite3* m_db;
    bool m_closed = false;
    std::uint64_t m_clock = 0;
    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_map<sqlite3_stmt*, std::string> m_textOf;
};

} // namespace sqlite
