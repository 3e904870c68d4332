/*
 * Lends compiled SQLite statements by their SQL text and takes them back for reuse. acquire()
 * records a kept statement in two maps: m_entries finds it by text, m_textOf finds the text by
 * pointer, which is how release() tells a kept statement from one it must finalize. Both maps
 * change together. A lent statement stays in them through close() and is finalized by the
 * release() that follows.
 */
#include "sqlite/SqliteStatementCache.h"

#include <sqlite3.h>

namespace sqlite {

SqliteStatementCache::SqliteStatementCache(sqlite3* db) : m_db(db)
{ }

SqliteStatementCache::~SqliteStatementCache()
{
    close();
}

SqliteStatementCache::Lease SqliteStatementCache::acquire(std::string_view sql)
{
    const std::string text(sql);
    if (!m_closed) {
        if (auto found = m_entries.find(text); found != m_entries.end() && !found->second.lent) {
            found->second.lent = true;
            found->second.lastUse = ++m_clock;
            return {found->second.statement, SQLITE_OK, true};
        }
    }
    // A text still in the map at this point is lent out, so the second user gets a statement
    // outside the cache and the text keeps its single entry.
    const bool keep = !m_closed && !m_entries.contains(text);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.data(), static_cast<int>(text.size()),
                                      keep ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {nullptr, rc, false};
    }
    // Blanks or a comment compile to no statement: nothing to keep.
    if (!keep || !statement)
        return {statement, rc, false};
    if (m_entries.size() >= kCapacity)
        evictOne();
    if (m_entries.size() >= kCapacity) // every one is lent
        return {statement, rc, false};
    m_entries.emplace(text, Entry{statement, true, ++m_clock});
    m_textOf.emplace(statement, text);
    return {statement, rc, true};
}

void SqliteStatementCache::release(sqlite3_stmt* statement)
{
    const auto text = m_textOf.find(statement);
    if (text == m_textOf.end()) {
        sqlite3_finalize(statement);
        return;
    }
    if (m_closed) {
        sqlite3_finalize(statement);
        // The text is a reference into m_textOf, so that entry has to go last.
        m_entries.erase(text->second);
        m_textOf.erase(text);
        return;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    m_entries[text->second].lent = false;
}

void SqliteStatementCache::close()
{
    m_closed = true;
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry->second.lent) {
            ++entry;
            continue;
        }
        sqlite3_finalize(entry->second.statement);
        m_textOf.erase(entry->second.statement);
        entry = m_entries.erase(entry);
    }
}

void SqliteStatementCache::evictOne()
{
    auto oldest = m_entries.end();
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        // A lent statement is passed over because its user still holds the pointer. Of idle ones
        // last used at 4, 9 and 7, the one at 4 goes.
        if (!entry->second.lent && (oldest == m_entries.end() || entry->second.lastUse < oldest->second.lastUse))
            oldest = entry;
    }
    if (oldest == m_entries.end())
        return;
    sqlite3_finalize(oldest->second.statement);
    m_textOf.erase(oldest->second.statement);
    m_entries.erase(oldest);
}

} // namespace sqlite
