#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDBCipher.h"
#include "database/VellumDB_contentstable.h"

// library_contents of the library database: one row per content. last_modify is stored protected.
class VellumDB_Contents final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Creates the table when missing and adds the columns of later schema versions.
    // Raises "Failed to create contents table."
    void CreateTable();
    // Inserts the record (its id is ignored) and returns the id the database assigned. Raises
    // with SQLite's code and message, without user information.
    std::int32_t InsertData(const VellumDB_contentstable& record);
    // Writes every column but id into the row of record.id. Raises "Failed to update contents table."
    void UpdateData(const VellumDB_contentstable& record);
    // Sets last_modify of the row `id` (decimal text) to now; nothing when there is no such row.
    void UpdateLastModify(const std::string& id);

    // The first row whose column equals the value; nothing for an unknown column.
    std::optional<VellumDB_contentstable> SelectDataByColumn(const std::string& column, const std::string& value);
    // Appends every row whose column equals the value; returns how many were appended.
    int SelectContentsByColmn(std::vector<VellumDB_contentstable>& list, const std::string& column,
                              const std::string& value);
    std::optional<VellumDB_contentstable> SelectDataFromID(std::int32_t id);
    // Appends every row; returns how many were appended.
    int GetAllData(std::vector<VellumDB_contentstable>& list);

private:
    int Select(std::vector<VellumDB_contentstable>& list, const std::string& where,
               const std::optional<std::string>& value, bool firstOnly);
    // One keyed cipher for every row this instance writes: a merge inserts thousands.
    VellumDBCipher& WriteCipher();

    std::unique_ptr<VellumDBCipher> m_writeCipher;
};
