/*
 * Checks a library database that came from elsewhere and gathers its contents and labels for
 * registration. IsLibraryDatabase fills m_tables, which HasTable consults whenever a table may be
 * absent; ReadRegistrationRows runs that check itself while the list is empty. Statements are made
 * by Query, and RaiseIfFailed tells a loop that ran out of rows from one that broke off. Rows from
 * the separate tables are collected in maps and joined in memory at the end.
 */
#include "database/VellumDB_CloudCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "common/QNException.h"
#include "database/DatabaseStatement.h"
#include "database/VellumDBCipher.h"

namespace {

// The tables registration reads; their columns must be stored values, not expressions.
constexpr const char* kReadTables[] = {"db_info", "library_contents", "library_contents_info", "library_contents_tag",
                                       "library_label"};

// Text shorter than the prefix is no match. The casts to unsigned char are needed because
// std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

VellumDB_CloudCopy::VellumDB_CloudCopy(std::string path, VellumDBDetail::DatabaseConnection::WorkLimits limits)
    : m_connection(std::move(path)), m_limits(limits)
{ }

VellumDB_CloudCopy::Statement VellumDB_CloudCopy::Query(const std::string& sql)
{
    return Statement(m_connection.OpenUntrusted(m_limits), sql);
}

void VellumDB_CloudCopy::Refuse(int code, const std::string& reason) const
{
    throw QNException(QNExceptionName::kDataBase, code, reason, {{"userinfo", kRefusalNote}});
}

// step() returns false both at the last row and on an error, so this is called after a read loop,
// before its rows are relied on.
void VellumDB_CloudCopy::RaiseIfFailed(const Statement& statement)
{
    if (statement.ok() && !statement.failed())
        return;
    // Cancellation is looked at first, so a read stopped by the user is reported as kCancel and
    // not as a refused copy. The flag is optional, hence the null test.
    if (m_limits.cancel && m_limits.cancel->load())
        throw QNException(QNExceptionName::kCancel, 0, "Reading the cloud copy of the library database was cancelled.");
    if (m_connection.workLimitReached())
        Refuse(SQLITE_INTERRUPT, "Reading the cloud copy of the library database took longer than allowed.");
    Refuse(m_connection.errorCode(),
           "The cloud copy of the library database could not be read: " + m_connection.errorMessage());
}

bool VellumDB_CloudCopy::HasTable(const std::string& table) const
{
    return std::find(m_tables.begin(), m_tables.end(), table) != m_tables.end();
}

bool VellumDB_CloudCopy::IsLibraryDatabase()
{
    // Emptied first, so that a repeated check does not list the tables twice.
    m_tables.clear();
    {
        Statement schema = Query("SELECT type, name, sql FROM sqlite_master");
        while (schema.step()) {
            const std::string type = schema.text("type").value_or("");
            const std::string name = schema.text("name").value_or("");
            if (type == "trigger" || type == "view")
                Refuse(0, "The cloud copy of the library database holds a " + type + ", which a library never has.");
            // sqlite_master lists a virtual table with type "table" as well; only its CREATE text
            // tells it apart.
            if (type == "table" && startsWithNoCase(schema.text("sql").value_or(""), "CREATE VIRTUAL TABLE"))
                Refuse(0, "The cloud copy of the library database holds a virtual table, which a library never has.");
            if (type == "table")
                m_tables.push_back(name);
        }
        if (!schema.ok() || schema.failed()) {
            // SQLite reads the header at the first access, not at open, so a file of another
            // format shows up here. It is answered with false; other failures raise.
            if (m_connection.errorCode() == SQLITE_NOTADB)
                return false;
            RaiseIfFailed(schema);
        }
    }
    {
        // The whole file's structure, before a single row is trusted.
        Statement check = Query("PRAGMA quick_check");
        std::vector<std::string> problems;
        // A sound file gives the single row "ok". Two rows already prove damage, so the loop does
        // not collect the rest.
        while (check.step() && problems.size() < 2)
            problems.push_back(check.text("quick_check").value_or(""));
        if (check.failed() && !m_connection.workLimitReached())
            Refuse(m_connection.errorCode(), "The cloud copy of the library database is damaged.");
        RaiseIfFailed(check);
        // Compares the whole list, so no row at all, a single other message and two messages are
        // all refused.
        if (problems != std::vector<std::string>{"ok"})
            Refuse(SQLITE_CORRUPT, "The cloud copy of the library database is damaged.");
    }
    if (!HasTable("library_contents"))
        return false;
    for (const char* table : kReadTables) {
        if (!HasTable(table))
            continue;
        Statement columns = Query("SELECT hidden FROM pragma_table_xinfo(?)");
        columns.bind(1, table);
        while (columns.step()) {
            // 2 and 3 mark generated columns: an expression would run on every read.
            if (const auto hidden = columns.int32("hidden"); hidden == 2 || hidden == 3)
                Refuse(0, "The cloud copy of the library database computes columns of " + std::string(table) + ".");
        }
        RaiseIfFailed(columns);
    }
    return true;
}

int VellumDB_CloudCopy::Version()
{
    // A library without db_info, or with no "version" row in it, counts as version 1.
    if (!HasTable("db_info"))
        return 1;
    Statement query = Query("SELECT value FROM db_info WHERE name = 'version'");
    int version = 1;
    if (query.step())
        version = query.int32("value");
    RaiseIfFailed(query);
    return version;
}

RegistrationRows VellumDB_CloudCopy::ReadRegistrationRows()
{
    if (m_tables.empty() && !IsLibraryDatabase())
        Refuse(0, "The cloud copy is no library database.");
    RegistrationRows result;
    result.version = Version();
    // Decides both the filter and the columns read. Version 6 takes only contents with registerd =
    // 0 and reads registerd and global_id; version 5 takes every content and leaves those two
    // fields at their defaults; version 2 goes without file_size too.
    const bool current = result.version >= 6;
    VellumDBCipher cipher;

    // The contents chosen below; info and tag rows of other contents are skipped by looking here,
    // which is why contents are read first.
    std::set<std::int32_t> ids;
    {
        Statement query =
            Query(std::string("SELECT * FROM library_contents") + (current ? " WHERE registerd = 0" : ""));
        while (query.step()) {
            VellumDB_contentstable row;
            row.id = query.int32("id");
            row.contents_id = query.text("contents_id");
            row.download_id = query.text("download_id");
            row.original_file_name = query.text("original_file_name");
            row.file_name = query.text("file_name");
            row.file_type = query.text("file_type");
            row.last_modify = cipher.Decrypt(query.text("last_modify"));
            row.delete_flag = query.int32("delete_flag");
            if (result.version > 2)
                row.file_size = query.int32("file_size");
            if (current) {
                row.registerd = query.int32("registerd");
                row.global_id = query.int32("global_id");
            }
            ids.insert(row.id);
            // Info and label start empty and are filled in by the join at the end.
            result.contents.push_back({std::move(row), std::nullopt, std::nullopt});
        }
        RaiseIfFailed(query);
    }

    std::map<std::int32_t, VellumDB_contentsinfotable> infos;
    if (HasTable("library_contents_info") && !ids.empty()) {
        Statement query = Query("SELECT id, title, author, distributor_name, distributor_url, keywords, download_date,"
                                " last_access_date FROM library_contents_info");
        while (query.step()) {
            VellumDB_contentsinfotable info;
            info.id = query.int32("id");
            if (!ids.count(info.id) || infos.count(info.id))
                continue; // the first row of an id is the one a lookup finds
            info.title = query.text("title");
            info.author = query.text("author");
            info.distributor_name = query.text("distributor_name");
            info.distributor_url = query.text("distributor_url");
            info.keywords = query.text("keywords");
            info.download_date = query.text("download_date");
            info.last_access_date = query.text("last_access_date");
            infos.emplace(info.id, std::move(info));
        }
        RaiseIfFailed(query);
    }

    std::map<std::int32_t, std::string> tags;
    if (HasTable("library_contents_tag") && !ids.empty()) {
        Statement query = Query("SELECT id, label_id FROM library_contents_tag");
        while (query.step()) {
            const auto labelId = query.text("label_id");
            // The first tag with a label wins, and a null label does not take the place: rows (5,
            // null), (5, "A"), (5, "B") give content 5 the label "A".
            if (const auto id = query.int32("id"); ids.count(id) && !tags.count(id) && labelId)
                tags.emplace(id, *labelId);
        }
        RaiseIfFailed(query);
    }

    std::map<std::string, VellumDB_labeltable> labels;
    // Read even when no content was chosen, because labels are also a result in their own right.
    if (HasTable("library_label")) {
        Statement query = Query("SELECT * FROM library_label");
        while (query.step()) {
            VellumDB_labeltable label;
            label.label_id = query.text("label_id");
            label.name = query.text("name");
            label.last_modify = query.text("last_modify");
            label.delete_flag = query.int32("delete_flag");
            if (current)
                label.registerd = query.int32("registerd");
            // Only labels still to be registered go into the result, but the map below takes
            // registered ones too: in version 6 a label with registerd = 1 is missing from
            // result.labels and can still be attached to a content. The copy has to be made before
            // the map moves the label away.
            if (!current || label.registerd == 0)
                result.labels.push_back(label);
            if (label.label_id && !labels.count(*label.label_id))
                labels.emplace(*label.label_id, std::move(label));
        }
        RaiseIfFailed(query);
    }

    // A content without an info row keeps an empty info, and one whose tag names an unknown label
    // keeps an empty label; neither is an error.
    for (auto& content : result.contents) {
        if (auto info = infos.find(content.row.id); info != infos.end())
            content.info = info->second;
        if (auto tag = tags.find(content.row.id); tag != tags.end())
            if (auto label = labels.find(tag->second); label != labels.end())
                content.label = label->second;
    }
    return result;
}
