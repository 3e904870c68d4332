#include "AccountStore.h"

#include "LibraryStartup.h"
#include "QNBundle.h"
#include "QNException.h"
#include "VellumDBUtil.h"
#include "VellumDB_ContentsDBInfo.h"
#include "VellumDB_Identity.h"
#include "VellumUtilPath.h"

namespace {

void saveIdentity(VellumDB_Identity& identity, const std::string& name, const std::string& value)
{
    if (identity.SelectDataFromName(name))
        identity.UpdateData({name, value});
    else
        identity.InsertData({name, value});
}

} // namespace

std::string AccountStore::UserID()
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return identity.userId.value_or("");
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
        if (auto owner = info.SelectDataFromName("aid"); owner && !owner->value.value_or("").empty() &&
                                                        owner->value != userId)
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrCheckContentsDB", std::nullopt));
    }
    VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
    identity.OpenContents_DB();
    saveIdentity(identity, "aid", userId);
    saveIdentity(identity, "ac", accessCode);
    LibraryStartup::CheckContentsDB();
    LibraryStartup::SetVersionInfo();
}
