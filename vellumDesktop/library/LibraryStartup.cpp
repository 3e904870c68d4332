#include "library/LibraryStartup.h"

#include <filesystem>
#include <sys/stat.h>

#include "common/CustomFile.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "common/VellumUtilDate.h"
#include "common/VellumUtilLayout.h"
#include "common/VellumUtilPath.h"
#include "common/VellumVerInfoFile.h"

namespace {

bool hasMode(const std::string& path, mode_t mode)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & 07777) == mode;
}

} // namespace

void LibraryStartup::MakePrivate(const std::string& folder)
{
    ::chmod(folder.c_str(), 0700);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // A change of mode writes the file's inode even when the mode stays the same: with a
        // library of many contents only what is not private yet is changed, so a start reads
        // the modes but writes nothing.
        struct stat status { };
        if (::lstat(it->path().c_str(), &status) != 0 || S_ISLNK(status.st_mode))
            continue;
        const mode_t wanted = S_ISDIR(status.st_mode) ? 0700 : 0600;
        if ((status.st_mode & 07777) != wanted)
            ::chmod(it->path().c_str(), wanted);
    }
}

void LibraryStartup::InitFolderAndDataBase()
{
    const QNFileAttributes folders = QNUtil::createFileAttr(0700);
    const std::string root = *VellumUtil::GetDirPath(VellumUtil::RootDir, true, folders);
    VellumUtil::GetDirPath(VellumUtil::ContentsDir, true, folders);
    VellumDBStartup::InitDataBase();

    // A marker file beside the application folder switches debug mode on.
    if (HasDebugMarker())
        VellumConfigFile().SetConfigInfo("debug_mode", "1");

    // A library that is private already (its folder and its database, the first things made)
    // is not walked again: the walk costs a look at every file, and everything written later is
    // made inside the private folder.
    const std::string database = *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
    if (!hasMode(root, 0700) || !hasMode(database, 0600))
        MakePrivate(root);
}

bool LibraryStartup::HasDebugMarker()
{
    // The marker lies beside the application folder, wherever its library is.
    const std::string app = VellumUtil::GetApplicationFolder();
    std::string marker = app;
    if (const auto at = marker.rfind(".app"); at != std::string::npos)
        marker.replace(at, 4, ".debug");
    return marker != app && QNUtil::fileExists(marker);
}

void LibraryStartup::CheckContentsDB()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    const std::string userId = identity.userId.value_or("");
    if (userId.empty())
        return; // no account yet: nothing to own the library
    VellumDB_ContentsDBInfo info(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
    info.OpenContents_DB();
    info.CreateTable();
    auto recorded = info.SelectDataFromName("aid");
    if (!recorded || recorded->value.value_or("").empty()) {
        if (recorded) {
            info.UpdateData({"aid", userId});
            return;
        }
        info.InsertData({"aid", userId});
        return;
    }
    if (recorded->value.value_or("") != userId)
        throw QNException(QNExceptionName::kDesktop, 0,
                          QNBundle::mainBundle()->localizedString("VLErrCheckContentsDB", std::nullopt));
}

void LibraryStartup::SetVersionInfo()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    const std::string libraryId = identity.libraryId.value_or("");
    VellumVerInfoFile::Entry entry;
    entry["Version"] = QNBundle::mainBundle()->infoValue("CFBundleVersion").value_or(VellumUtil::kAppVersion);
    entry["RootPath"] = *VellumUtil::GetDirPath(VellumUtil::RootDir);
    entry["LibraryID"] = libraryId;
    entry["UserID"] = identity.userId.value_or("");
    entry["LastUpdate"] = VellumUtil::GetCurrentLocalTime();
    VellumVerInfoFile(CustomFile::GetCustomName()).SetVerInfo(libraryId, entry);
}

void LibraryStartup::Run()
{
    InitFolderAndDataBase();
    CheckContentsDB();
    SetVersionInfo();
}
