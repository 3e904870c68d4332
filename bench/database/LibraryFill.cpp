/*
 * Writes made-up rows straight through the SQLite C API, with four INSERT statements prepared once
 * and run again for each content. The contents row goes in first, because the row ID it receives
 * is the ID of its information, tag and store link rows. A failed open, prepare, step or exec
 * raises an exception, and one raised before COMMIT leaves none of the rows behind.
 */
#include "bench/database/LibraryFill.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "database/VellumDBCipher.h"

namespace {

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied and freed before the throw.
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return Statement(statement, sqlite3_finalize);
}

void step(sqlite3* db, sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    // A reset statement can run again but keeps its bindings, so the loop binds every parameter
    // anew for each content.
    sqlite3_reset(statement);
}

void text(sqlite3_stmt* statement, int index, const std::string& value)
{
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, since most callers
    // pass a temporary that is gone before the step.
    sqlite3_bind_text(statement, index, value.c_str(), -1, SQLITE_TRANSIENT);
}

} // namespace

void FillLibrary(const std::string& libraryPath, int count)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open(libraryPath.c_str(), &handle) != SQLITE_OK)
        throw std::runtime_error("cannot open " + libraryPath);
    // Declared before the statements and so destroyed after them: sqlite3_close refuses while a
    // statement is unfinalized. Closing with the transaction still open rolls it back.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(handle, sqlite3_close);
    exec(handle, "BEGIN");
    VellumDBCipher cipher;
    // Enciphered once outside the loop, so all contents share the same stored value.
    const std::string lastModify = *cipher.Encrypt(std::string("2012-05-01 13:45:00"));
    auto contents = prepare(handle, "INSERT INTO library_contents(contents_id,download_id,original_file_name,file_name,"
                                    "file_type,last_modify,delete_flag,file_size,registerd,upload,recycle,global_id,"
                                    "contents_url,thumb_url) VALUES(?1,?2,?3,?4,'1',?5,0,123456,1,0,0,1,?6,?7)");
    auto info =
        prepare(handle, "INSERT INTO library_contents_info(id,title,author,distributor_name,distributor_url,"
                        "keywords,meta_name1,meta_value1,page_count,thumb_filename,download_date,last_access_date) "
                        "VALUES(?1,?2,?3,'Store','https://store.example/','novel mystery','isbn',?4,240,?5,?6,'')");
    auto tag = prepare(handle, "INSERT INTO library_contents_tag VALUES(?1,?2)");
    auto link = prepare(handle, "INSERT INTO library_contents_sales VALUES(?1,?2)");
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text(contents.get(), 1, "contents-" + n);
        text(contents.get(), 2, "download-" + n);
        text(contents.get(), 3, "Original " + n + ".pdf");
        text(contents.get(), 4, n + ".pdf");
        text(contents.get(), 5, lastModify);
        text(contents.get(), 6, "https://storage.example/c/" + n);
        text(contents.get(), 7, "https://storage.example/t/" + n);
        step(handle, contents.get());
        // Must be read before the next insert on this connection replaces it.
        const auto id = sqlite3_last_insert_rowid(handle);
        sqlite3_bind_int64(info.get(), 1, id);
        text(info.get(), 2, "Title of content number " + n);
        text(info.get(), 3, "Author " + std::to_string(i % 300));
        text(info.get(), 4, "978-" + n);
        text(info.get(), 5, n + ".png");
        // Spread over about two years, not in insertion order.
        char date[32];
        // For i = 1, day is 7919 % 730 = 619, which gives 2012-09-03 01:01:00; i = 2 gives 508,
        // the earlier 2012-05-13. Months stay within 1 to 12 and days within 1 to 28, so each date
        // is valid.
        const int day = (i * 7919) % 730;
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:00", 2011 + day / 365, 1 + (day % 365) / 31,
                      1 + (day % 31) % 28, i % 24, i % 60);
        text(info.get(), 6, date);
        step(handle, info.get());
        sqlite3_bind_int64(tag.get(), 1, id);
        text(tag.get(), 2, "label" + std::to_string(i % 20));
        step(handle, tag.get());
        sqlite3_bind_int64(link.get(), 1, id);
        sqlite3_bind_int64(link.get(), 2, 10000 + i % 10);
        step(handle, link.get());
    }
    // The IDs 10000 to 10009 are those the links use; a store already present is kept as it is.
    for (int s = 0; s < 10; ++s) {
        const std::string store = "INSERT OR IGNORE INTO library_sales VALUES(" + std::to_string(10000 + s) +
                                  ",'https://store.example/','Store','icon.png','https://store.example/icon.png',1)";
        exec(handle, store.c_str());
    }
    exec(handle, "COMMIT");
}
