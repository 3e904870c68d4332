/*
 * Stores and looks up label rows in the library_label table. The writes bind a record's fields to
 * a fixed statement and raise on failure, while the lookups go through Select, which appends rows
 * to the caller's list. CreateTable has to have run before the writes, because they name the
 * registerd column that it lists as an upgrade.
 */
#include "database/VellumDB_Label.h"

#include <string_view>

namespace {
// Columns a lookup may name. SQL cannot take a column name as a bound parameter, so the name is
// checked against this list before it goes into the query text.
constexpr std::string_view kColumns[] = {"label_id", "name", "last_modify", "delete_flag", "registerd"};
}

void VellumDB_Label::CreateTable()
{
    // registerd stands in the upgrade list and not in the CREATE text; ADD COLUMN with DEFAULT 0
    // gives rows that already exist the value 0.
    CreateTableWithUpgrades("library_label",
                            "CREATE TABLE library_label(label_id TEXT,name TEXT,last_modify TEXT,delete_flag INTEGER)",
                            "Failed to create library_label table.",
                            {{"registerd", "ALTER TABLE library_label ADD COLUMN registerd INTEGER DEFAULT 0"}});
}

void VellumDB_Label::InsertData(const VellumDB_labeltable& record)
{
    Statement insert =
        Prepare("INSERT INTO library_label(label_id,name,last_modify,delete_flag,registerd) VALUES(?,?,?,?,?)");
    insert.bind(1, record.label_id)
        .bind(2, record.name)
        .bind(3, record.last_modify)
        .bind(4, record.delete_flag)
        .bind(5, record.registerd);
    ExecuteOrRaise(insert, std::string("Failed to insert data to library_label table."));
}

void VellumDB_Label::UpdateData(const VellumDB_labeltable& record)
{
    Statement update =
        Prepare("UPDATE library_label SET name=?,last_modify=?,delete_flag=?,registerd=? WHERE label_id=?");
    update.bind(1, record.name)
        .bind(2, record.last_modify)
        .bind(3, record.delete_flag)
        .bind(4, record.registerd)
        .bind(5, record.label_id);
    ExecuteOrRaise(update, std::string("Failed to update library_label table."));
}

void VellumDB_Label::MarkRegisteredIfUnchanged(const VellumDB_labeltable& record)
{
    // IS matches NULL with NULL, where = would match nothing, so a label without a name or
    // last_modify can still be marked.
    Statement update = Prepare("UPDATE library_label SET registerd=1 WHERE label_id=? AND name IS ? AND "
                               "last_modify IS ? AND delete_flag IS ?");
    update.bind(1, record.label_id).bind(2, record.name).bind(3, record.last_modify).bind(4, record.delete_flag);
    ExecuteOrRaise(update, std::string("Failed to update library_label table."));
}

// Runs the query with `where` appended as it stands, so a clause must start with a space. The
// value, if given, is bound as parameter 1; firstOnly stops after one row.
int VellumDB_Label::Select(std::vector<VellumDB_labeltable>& list, const std::string& where,
                           const std::optional<std::string>& value, bool firstOnly)
{
    // With a database version of 5 or less the column is not read, and registerd keeps the
    // record's default of 0.
    const bool withRegisterd = GetDBVersion() > 5;
    Statement query = Prepare("SELECT * FROM library_label" + where);
    if (value)
        query.bind(1, *value);
    int count = 0;
    while (Next(query)) {
        VellumDB_labeltable row;
        row.label_id = query.text("label_id");
        row.name = query.text("name");
        row.last_modify = query.text("last_modify");
        row.delete_flag = query.int32("delete_flag");
        if (withRegisterd)
            row.registerd = query.int32("registerd");
        list.push_back(std::move(row));
        ++count;
        if (firstOnly)
            break;
    }
    return count;
}

std::optional<VellumDB_labeltable> VellumDB_Label::SelectDataByColumn(const std::string& column,
                                                                      const std::string& value)
{
    std::vector<VellumDB_labeltable> rows;
    // An unknown column short-circuits to no result before any SQL is built from it.
    if (!IsColumnOf(column, kColumns) || Select(rows, " WHERE " + QuoteName(column) + " = ?", value, true) == 0)
        return std::nullopt;
    return std::move(rows.front());
}

int VellumDB_Label::SelectDataArrayByColumn(std::vector<VellumDB_labeltable>& list, const std::string& column,
                                            const std::string& value)
{
    if (IsColumnOf(column, kColumns))
        Select(list, " WHERE " + QuoteName(column) + " = ?", value, false);
    return static_cast<int>(list.size());
}

// For "Work" the bound value is "Work/", five characters: "Work/2024" matches, "Workshop" and
// "Work" itself do not. ?1 appears twice but is bound once.
int VellumDB_Label::GetChildrenByName(std::vector<VellumDB_labeltable>& list, const std::string& name)
{
    // substr and length both count characters, so this is an exact prefix test.
    return Select(list, " WHERE substr(name, 1, length(?1)) = ?1", name + "/", false);
}

int VellumDB_Label::GetAllData(std::vector<VellumDB_labeltable>& list)
{
    return Select(list, "", std::nullopt, false);
}
