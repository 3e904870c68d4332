#include "database/VellumDBStartup.h"

#include <vector>

#include "database/IdentityAccessCode.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilCodec.h"
#include "database/VellumDBCipher.h"
#include "database/VellumDB_Config.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Identity.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

std::string filePath(int kind)
{
    auto path = VellumUtil::GetFilePath(kind, true);
    if (!path)
        throw QNException(QNExceptionName::kDataBase, 0, "Could not open the database");
    return *path;
}

// Step 1: db_info with its "version" row. True when the database has no library yet.
bool prepareVersion(const std::string& path)
{
    VellumDB_ContentsDBInfo info(path);
    info.OpenContents_DB();
    // A version-1 library has contents but no db_info; it is not new and still needs the upgrade.
    const bool hadContents = info.TableIsExisting("library_contents");
    info.CreateTable();
    if (info.SelectDataFromName("version"))
        return false;
    info.InsertData({"version", "7"});
    return !hadContents;
}

template <class Table>
void createTable(const std::string& path)
{
    Table table(path);
    table.OpenContents_DB();
    table.CreateTable();
}

// Step 3: the trash label exists under the name of the user's language.
void prepareTrashLabel(const std::string& path, const std::string& trashLabelName)
{
    VellumDB_Label labels(path);
    labels.OpenContents_DB();
    if (auto trash = labels.SelectDataByColumn("label_id", VellumDBStartup::kTrashLabelId)) {
        trash->name = trashLabelName;
        trash->last_modify = VellumDB::CurrentUTCTime();
        labels.UpdateData(*trash);
        return;
    }
    VellumDB_labeltable trash;
    trash.label_id = VellumDBStartup::kTrashLabelId;
    trash.name = trashLabelName;
    trash.last_modify = VellumDB::CurrentUTCTime();
    labels.InsertData(trash);
}

void setCurrentVersion(const std::string& path)
{
    VellumDB_ContentsDBInfo info(path);
    info.OpenContents_DB();
    info.UpdateData({"version", VellumDBStartup::kCurrentVersion});
}

// The identity database moves to this installation's key. Values under the distribution's key
// (earlier versions) are re-enciphered. Values no key here opens come from a library copied from
// another computer without its key: the library ID is made anew (step 7), the user ID is taken
// from the library database, and the access code is asked for again.
void upgradeIdentityKey(const VellumDBStartup::Paths& paths)
{
    VellumDB_Identity identity(paths.identity);
    identity.OpenContents_DB();
    identity.CreateTable();
    VellumDBCipher distributionKey;
    const auto change = identity.ReencipherValues(distributionKey);
    for (const auto& name : change.unreadable) {
        identity.DeleteData(name);
        if (name != "aid")
            continue;
        VellumDB_ContentsDBInfo info(paths.library);
        info.OpenContents_DB();
        if (auto owner = info.SelectDataFromName("aid"); owner && owner->value && !owner->value->empty())
            identity.InsertData({"aid", owner->value});
    }
}

// Step 7: the identity database with the library ID, made once per installation; an access code
// still kept in the database goes to the keyring when one can be used.
void prepareIdentity(const std::string& path)
{
    VellumDB_Identity identity(path);
    identity.OpenContents_DB();
    identity.CreateTable();
    auto lid = identity.SelectDataFromName("lid");
    if (!lid || !lid->value) {
        // An OS-seeded pool, so two installations never share an ID.
        lid = VellumDB_identitytable{"lid", QNUtil::base16enc(VellumDBCipher::RandomBytes(16))};
        identity.SaveData(*lid);
    }
    IdentityAccessCode::MoveToKeyring(identity, *lid->value);
}

} // namespace

VellumDBStartup::Paths VellumDBStartup::DefaultPaths()
{
    return {filePath(VellumUtil::LibraryDB), filePath(VellumUtil::IdentityDB), filePath(VellumUtil::ConfigDB)};
}

bool VellumDBStartup::InitDataBase()
{
    const auto bundle = QNBundle::mainBundle();
    const std::string trash = bundle ? bundle->localizedString("VLMsgTrashBox", std::nullopt) : "VLMsgTrashBox";
    return InitDataBase(DefaultPaths(), trash);
}

bool VellumDBStartup::InitDataBase(const Paths& paths, const std::string& trashLabelName)
{
    const bool isNew = prepareVersion(paths.library);
    createTable<VellumDB_Contents>(paths.library);
    createTable<VellumDB_ContentsInfo>(paths.library);
    createTable<VellumDB_ContentsTag>(paths.library);
    createTable<VellumDB_Label>(paths.library);
    prepareTrashLabel(paths.library, trashLabelName);
    createTable<VellumDB_ContentsSales>(paths.library);
    createTable<VellumDB_Sales>(paths.library);
    setCurrentVersion(paths.library);
    upgradeIdentityKey(paths);
    if (!isNew)
        UpdateDownloadID(paths.library, paths.identity);
    prepareIdentity(paths.identity);
    createTable<VellumDB_Config>(paths.config);
    return isNew;
}

void VellumDBStartup::UpdateDownloadID(const std::string& libraryDBPath)
{
    UpdateDownloadID(libraryDBPath, filePath(VellumUtil::IdentityDB));
}

void VellumDBStartup::UpdateDownloadID(const std::string& libraryDBPath, const std::string& identityDBPath)
{
    {
        // Most starts find nothing to do, and then take no write lock.
        VellumDB_Contents reader(libraryDBPath);
        reader.OpenContents_DB();
        std::vector<VellumDB_contentstable> waiting;
        if (reader.SelectContentsByColmn(waiting, "registerd", "0") == 0)
            return;
    }
    // One transaction for all rows: a library with many rows waiting for the server is upgraded
    // with one commit, not one wait for the disk per row.
    VellumDBTransaction transaction(libraryDBPath);
    VellumDB_Contents contents(transaction);
    std::vector<VellumDB_contentstable> rows;
    if (contents.SelectContentsByColmn(rows, "registerd", "0") == 0)
        return;

    std::optional<std::string> userId;
    {
        VellumDB_Identity identity(identityDBPath);
        identity.OpenContents_DB();
        if (auto aid = identity.SelectDataFromName("aid"); aid && aid->value && !aid->value->empty())
            userId = aid->value;
    }
    for (auto& row : rows) {
        // Without the user ID a global ID cannot be made; the row waits for a later start.
        if (row.global_id != 1 && userId && row.download_id) {
            row.download_id = VellumUtil::ConvertDownloadID(*row.download_id, *userId);
            row.global_id = 1;
        }
        row.last_modify = VellumDB::CurrentUTCTime();
        contents.UpdateData(row);
    }
    transaction.Commit();
}
