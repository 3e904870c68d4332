/*
 * Keeps name and value pairs encrypted under a key that belongs to this installation. Each write
 * encrypts and each read decrypts with a freshly made cipher, so callers see plain values.
 * ReencipherValues moves rows written under an older key to the current one.
 */
#include "database/VellumDB_Identity.h"

#include "common/InstallationKey.h"
#include "database/VellumDBCipher.h"

namespace {
constexpr const char* kTable = "library_identity";

// A cipher under this installation's key; made per operation, as the key file may change.
VellumDBCipher installationCipher()
{
    return VellumDBCipher(InstallationKey::Base16());
}
} // namespace

void VellumDB_Identity::CreateTable()
{
    CreateTableWithUpgrades(kTable, "CREATE TABLE library_identity(name TEXT PRIMARY KEY,value TEXT NOT NULL)",
                            "Failed to create library_identity table.");
}

void VellumDB_Identity::InsertData(const VellumDB_identitytable& record)
{
    auto cipher = installationCipher();
    InsertNameValue(kTable, record.name, cipher.Encrypt(record.value),
                    "Failed to insert data to library_identity table.");
}

void VellumDB_Identity::UpdateData(const VellumDB_identitytable& record)
{
    auto cipher = installationCipher();
    UpdateNameValue(kTable, record.name, cipher.Encrypt(record.value), "Failed to update library_identity table.");
}

void VellumDB_Identity::SaveData(const VellumDB_identitytable& record)
{
    // The lookup only tests whether the row exists and does not decrypt, so a value that no longer
    // deciphers is still replaced by an update. A record without a name goes straight to
    // InsertData.
    if (record.name && SelectNameValue(kTable, *record.name))
        UpdateData(record);
    else
        InsertData(record);
}

void VellumDB_Identity::DeleteData(const std::string& name)
{
    DeleteNameValue(kTable, name, "Failed to delete data from library_identity table.");
}

std::optional<VellumDB_identitytable> VellumDB_Identity::SelectDataFromName(const std::string& name)
{
    auto value = SelectNameValue(kTable, name);
    if (!value)
        return std::nullopt;
    auto cipher = installationCipher();
    return VellumDB_identitytable{name, cipher.Decrypt(*value)};
}

VellumDB_Identity::KeyChange VellumDB_Identity::ReencipherValues(VellumDBCipher& oldKey)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> rows;
    {
        // All rows are read first and the statement ends with this block, so the updates below do
        // not change the table while a query is still stepping through it.
        Statement query = Prepare("SELECT name, value FROM library_identity");
        while (query.step())
            if (auto name = query.text("name"))
                rows.emplace_back(*name, query.text("value"));
    }
    KeyChange change;
    auto current = installationCipher();
    for (const auto& [name, stored] : rows) {
        // Rows the current key already opens are skipped, so a run that stopped halfway can be
        // repeated and picks up only the rest.
        if (current.Decrypt(stored))
            continue;
        if (auto value = oldKey.Decrypt(stored)) {
            UpdateData({name, value});
            change.reenciphered.push_back(name);
        } else {
            change.unreadable.push_back(name);
        }
    }
    return change;
}
