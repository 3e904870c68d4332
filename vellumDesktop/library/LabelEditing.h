#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/VellumDB_labeltable.h"

class VellumDB_Label;
#include "protocol/VLEntityContentsLabel.h"

class VLDTO;

namespace VellumLibrary {

// Adding, renaming and deleting labels in the library database, as the window's label commands
// and vellumctl do them. Names are stored paths ("Novels/SF", no All-contents title). Every
// changed row keeps registerd = 0 until the server has taken it, so a message that never arrives
// is sent again by the next synchronisation. The writes raise "VellumDataBaseException".

// The live user label stored under `name` (not deleted, not the trash box).
std::optional<VellumDB_labeltable> LiveLabelNamed(const std::string& libraryDBPath, const std::string& name);
// The same, through a label table already open (inside a caller's transaction). Deleted rows keep
// their names, and the trash box's row carries its display name, which a user label may share.
std::optional<VellumDB_labeltable> LiveLabelNamed(VellumDB_Label& labels, const std::string& name);

// Inserts a label under a fresh random label ID and returns its row.
VellumDB_labeltable AddLabel(const std::string& libraryDBPath, const std::string& name);

// Renames the live label `oldName` and moves the labels below it along, touching the contents
// filed under it, in one transaction. Returns the changed rows, those below first and the label
// itself last (the order they are sent in); empty when there is no such label.
std::vector<VellumDB_labeltable> RenameLabel(const std::string& libraryDBPath, const std::string& oldName,
                                             const std::string& newName);

struct DeletedLabels {
    std::vector<VellumDB_labeltable> marked; // the label and those below it, now delete_flag = 1
    std::vector<VLEntityContentsLabel> unlabeled; // their contents, now in the trash box
};

// Marks the label `name` and those below it deleted (rows are kept), and moves their contents
// into the trash box without a label, in one transaction.
DeletedLabels MarkLabelDeleted(const std::string& libraryDBPath, const std::string& name);

// The messages to the web library; synchronous, for a worker thread or a command line. Each
// records on the rows what the server accepted. The answer, nullptr when nothing was sent.
std::shared_ptr<VLDTO> SendNewLabel(const std::string& libraryDBPath, const VellumDB_labeltable& row);
std::shared_ptr<VLDTO> SendChangedLabels(const std::string& libraryDBPath,
                                         const std::vector<VellumDB_labeltable>& rows);

} // namespace VellumLibrary
