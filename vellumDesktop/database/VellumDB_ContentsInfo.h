#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_contentsinfotable.h"

// library_contents_info of the library database: a content's description under the content's id.
class VellumDB_ContentsInfo final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create contents_info table."
    void CreateTable();
    // Inserts the record under record.id, the id its library_contents row was given (a
    // record.id of 0 lets the database choose), and returns the row's id. On failure the
    // half-registered content is repaired (RestoreDB) and the error raised.
    std::int32_t InsertData(const VellumDB_contentsinfotable& record);
    // Raises "Failed to update contents_info table."
    void UpdateData(const VellumDB_contentsinfotable& record);

    std::optional<VellumDB_contentsinfotable> SelectDataByColumn(const std::string& column, const std::string& value);
    // Appends every row ordered by the column (descending when asked); nothing for an unknown
    // column. Returns how many were appended.
    int GetALlDataWithOrderColmn(std::vector<VellumDB_contentsinfotable>& list, const std::string& column,
                                 bool descending);
    // Every row, oldest download_date first.
    int GetAllData(std::vector<VellumDB_contentsinfotable>& list);

private:
    int Select(std::vector<VellumDB_contentsinfotable>& list, const std::string& tail,
               const std::optional<std::string>& value, bool firstOnly);
};
