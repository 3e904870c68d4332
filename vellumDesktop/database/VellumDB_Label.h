#pragma once
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_labeltable.h"

// library_label of the library database: the user's labels, never deleted, only marked.
class VellumDB_Label final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Raises "Failed to create library_label table."
    void CreateTable();
    // Raises "Failed to insert data to library_label table."
    void InsertData(const VellumDB_labeltable& record);
    // Writes name, last_modify, delete_flag and registerd of the label record.label_id.
    // Raises "Failed to update library_label table."
    void UpdateData(const VellumDB_labeltable& record);

    // Sets registerd = 1 on the label when it still holds the record's name, last_modify and
    // delete_flag (a change made since stays unregistered). Raises as UpdateData.
    void MarkRegisteredIfUnchanged(const VellumDB_labeltable& record);

    std::optional<VellumDB_labeltable> SelectDataByColumn(const std::string& column, const std::string& value);
    // Appends every matching row; returns the list's size afterwards.
    int SelectDataArrayByColumn(std::vector<VellumDB_labeltable>& list, const std::string& column,
                                const std::string& value);
    // Appends every label below `name` at any depth: names that begin with name + "/", compared
    // literally ("_" and "%" are ordinary characters). Returns how many were appended.
    int GetChildrenByName(std::vector<VellumDB_labeltable>& list, const std::string& name);
    int GetAllData(std::vector<VellumDB_labeltable>& list);

private:
    int Select(std::vector<VellumDB_labeltable>& list, const std::string& where,
               const std::optional<std::string>& value, bool firstOnly);
};
