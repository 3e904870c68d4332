/*
 * Chooses between two places for the access code: Read takes the database row before the keyring,
 * and the writing methods delete that row once the keyring has the code, so that an old row can't
 * hide a newer item.
 */
#include "database/IdentityAccessCode.h"

#include "database/AccessCodeKeyring.h"
#include "database/VellumDB_Identity.h"

std::optional<std::string> IdentityAccessCode::Read(VellumDB_Identity& identity,
                                                    const std::optional<std::string>& libraryId)
{
    if (auto row = identity.SelectDataFromName(kRowName); row && row->value)
        return row->value;
    if (!libraryId || libraryId->empty())
        return std::nullopt;
    return AccessCodeKeyring::Lookup(*libraryId);
}

void IdentityAccessCode::Write(VellumDB_Identity& identity, const std::string& libraryId, const std::string& accessCode)
{
    if (AccessCodeKeyring::Store(libraryId, accessCode)) {
        identity.DeleteData(kRowName);
        return;
    }
    identity.SaveData({kRowName, accessCode});
}

void IdentityAccessCode::MoveToKeyring(VellumDB_Identity& identity, const std::string& libraryId)
{
    auto row = identity.SelectDataFromName(kRowName);
    if (!row || !row->value)
        return;
    // Deleted only after the store succeeds, so a refused store leaves the code in its row.
    if (AccessCodeKeyring::Store(libraryId, *row->value))
        identity.DeleteData(kRowName);
}
