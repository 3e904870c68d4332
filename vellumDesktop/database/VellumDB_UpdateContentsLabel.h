#pragma once
#include <vector>

#include "database/VellumDB.h"
#include "database/VellumDB_updateContentsLabelTable.h"

// update_contents_label of the library database: the filings (UpdateContentsLabel) the web library
// has not received, at most one entry per download ID, sent again with the offline changes.
// Without it a filing made while the server could not be reached would be lost, and the next
// synchronisation would put the content back under the server's label.
class VellumDB_UpdateContentsLabel final : public VellumDB {
public:
    using VellumDB::VellumDB;

    // Creates the table when missing. Raises without a message.
    void CreateTable();
    // Queues the filings; each replaces the entry of its content. Raises
    // "Failed to insert data to update_contents_label table."
    void SaveData(const std::vector<VellumDB_updateContentsLabelTable>& records);
    // Puts back filings a flush could not send, unless the content was filed again meanwhile.
    // Raises as SaveData.
    void RequeueData(const std::vector<VellumDB_updateContentsLabelTable>& records);
    // Appends and removes every entry in one statement. Returns how many were taken. Raises
    // "Failed to delete column in update_contents_label table."
    int TakeAllData(std::vector<VellumDB_updateContentsLabelTable>& list);

private:
    void Write(const char* statement, const std::vector<VellumDB_updateContentsLabelTable>& records);
};
