#pragma once
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_updateContentsTable.h"

// update_contents of the library database: the offline queue of content changes the web library
// has not received, at most one entry per download ID.
class VellumDB_UpdateContents final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Creates the table when missing. Raises without a message.
    void CreateTable();
    // Raises "Failed to insert data to update_contents table."
    void InsertData(const VellumDB_updateContentsTable& record);
    // Raises "Failed to insert data to update_contents table."
    void UpdateData(const VellumDB_updateContentsTable& record);
    // Queues the change in one statement: replaces the entry of the same download ID (unless
    // that holds a later last_modify) or adds one, so two writers of one content never collide.
    // Raises as InsertData.
    void SaveData(const VellumDB_updateContentsTable& record);
    // Raises "Failed to delete column in update_contents table."
    void DeleteAllData();

    std::optional<VellumDB_updateContentsTable> GetDataWithDownloadID(const std::string& downloadId);
    int GetAllData(std::vector<VellumDB_updateContentsTable>& list);
    // Removes the entry when it still holds exactly these values (a change queued after they
    // were read stays). Returns whether it was removed. Raises as DeleteAllData.
    bool DeleteIfUnchanged(const VellumDB_updateContentsTable& record);
    // Appends and removes every entry in one statement, so an entry queued meanwhile stays for the
    // next flush. Returns how many were taken. Raises as DeleteAllData.
    int TakeAllData(std::vector<VellumDB_updateContentsTable>& list);

private:
    int Read(Statement& query, std::vector<VellumDB_updateContentsTable>& list, bool firstOnly);
};
