/*
 * Looks up and writes label rows, identified by account and label ID together. The functions work
 * on the caller's connection and open no transaction themselves.
 */
#include "tools/weblibd/LabelTable.h"

#include "sqlite/SqliteStatement.h"

namespace weblibd {

namespace LabelTable {

// A label marked as deleted still has its row and therefore counts as existing.
bool exists(sqlite::SqliteConnection& db, const std::string& userId, const std::string& labelId)
{
    sqlite::SqliteStatement select(db, "SELECT 1 FROM label WHERE user_id = ? AND label_id = ?");
    select.bind(1, userId).bind(2, labelId);
    return select.step();
}

void upsert(sqlite::SqliteConnection& db, const std::string& userId, const std::string& labelId,
            const std::optional<std::string>& name, const std::optional<std::string>& lastModify,
            std::optional<bool> deleted, std::int64_t now)
{
    // One statement covers both cases, and the numbered parameters let both halves share the bound
    // values. On insert, a NULL falls back to an empty text or 0; on conflict, it falls back to
    // the stored column. A call with only deleted = true thus changes the flag and the time and
    // keeps the name.
    sqlite::SqliteStatement insert(db, "INSERT INTO label(user_id, label_id, name, last_modify, delete_flag, changed)"
                                       " VALUES(?1, ?2, COALESCE(?3, ''), COALESCE(?4, ''), COALESCE(?5, 0), ?6)"
                                       " ON CONFLICT(user_id, label_id) DO UPDATE SET"
                                       " name = COALESCE(?3, name), last_modify = COALESCE(?4, last_modify),"
                                       " delete_flag = COALESCE(?5, delete_flag), changed = ?6");
    insert.bind(1, userId).bind(2, labelId);
    // COALESCE skips only NULL, so an absent field must be bound as NULL; an empty text would
    // overwrite the stored one.
    name ? insert.bind(3, *name) : insert.bindNull(3);
    lastModify ? insert.bind(4, *lastModify) : insert.bindNull(4);
    deleted ? insert.bind(5, std::int64_t{*deleted ? 1 : 0}) : insert.bindNull(5);
    insert.bind(6, now).run();
}

} // namespace LabelTable

} // namespace weblibd
