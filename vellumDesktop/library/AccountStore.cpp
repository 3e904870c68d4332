/*
 * Keeps the user's account in the identity database and ties the library to it. UserID and
 * HasAccount load the identity data afresh at each call and treat a missing value as empty. Save
 * makes the library first, then checks its owner, and only after that records the ID and the code.
 */
#include "library/AccountStore.h"

#include "database/IdentityAccessCode.h"
#include "library/LibraryStartup.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"

std::string AccountStore::UserID()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return identity.userId.value_or("");
}

bool AccountStore::HasAccount()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return !identity.userId.value_or("").empty() && !identity.accessCode.value_or("").empty();
}

void AccountStore::Save(const std::string& userId, const std::string& accessCode)
{
    if (userId.empty() || accessCode.empty())
        throw QNException(QNExceptionName::kInvalidParam, 0, "the user ID and the access code must not be empty");

    LibraryStartup::InitFolderAndDataBase();
    {
        VellumDB_ContentsDBInfo info(*VellumUtil::GetFilePath(VellumUtil::LibraryDB));
        info.OpenContents_DB();
        info.CreateTable();
        // A library without an owner, or whose "aid" already equals the new ID, passes. The check
        // must stay ahead of the writes below.
        if (auto owner = info.SelectDataFromName("aid");
            owner && !owner->value.value_or("").empty() && owner->value != userId)
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrCheckContentsDB", std::nullopt));
    }
    VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
    identity.OpenContents_DB();
    identity.SaveData({"aid", userId});
    const auto libraryId = identity.SelectDataFromName("lid");
    // The code is written together with the library's "lid", or an empty string when there is no
    // such row.
    IdentityAccessCode::Write(identity, libraryId ? libraryId->value.value_or("") : std::string(), accessCode);
    LibraryStartup::CheckContentsDB();
    LibraryStartup::SetVersionInfo();
}
