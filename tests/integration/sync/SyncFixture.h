#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/registration/RegistrationFixture.h"
#include "tests/integration/sync/S3rverProcess.h"
#include "database/VellumDB_contentsinfotable.h"
#include "database/VellumDB_contentstable.h"

// A library whose account is known to a reference server (HTTPS, throw-away CA) that signs
// storage requests for a bucket of its own in the shared s3rver (HTTPS, another throw-away CA);
// the library trusts both CAs through its "ca_bundle" setting. Server-side contents, labels and sales
// are written straight into the server's database, as another library of the account would
// leave them.
class SyncFixture : public RegistrationFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the reference server's database.
    void serverExec(const std::string& sql);
    // One value of a query on the server's database ("" when there is no row).
    std::string serverValue(const std::string& sql);
    // A content of the account on the server, changed `age` seconds ago.
    void serverContent(const std::string& downloadId, const std::string& contentsId, const std::string& title,
                       const std::string& labelId = {}, std::int64_t age = 100);
    void serverLabel(const std::string& labelId, const std::string& name, bool deleted = false, std::int64_t age = 100);
    void serverSale(std::int64_t salesId, const std::string& title, const std::vector<std::string>& downloadIds,
                    std::int64_t age = 100);
    std::int64_t serverNow() const;

    // A content of this library with its file and thumbnail in the contents folder; returns its id.
    std::int32_t localContent(const std::string& downloadId, const std::string& contentsId, const std::string& title,
                              const std::string& fileBytes, bool registered = false);

    std::string libraryPath() const;
    std::string readFile(const std::string& path) const;
    void writeFile(const std::string& path, const std::string& bytes) const;
    // The object's bytes through a storage GET; nullopt when it is missing.
    std::optional<std::string> storedObject(int kind, const std::string& name);
    // Keys of the bucket under "contents".
    std::vector<std::string> storedContentKeys();
    std::vector<VellumDB_contentstable> localRows();
    VellumDB_contentstable rowOf(const std::string& downloadId);
    std::int32_t idOf(const std::string& downloadId);
    VellumDB_contentsinfotable infoOf(std::int32_t id);
    // The label ID of the content's tag row ("" without one).
    std::string labelOf(std::int32_t id);
    std::vector<std::int32_t> salesOf(std::int32_t id);
    bool labelExists(const std::string& labelId);
    // Removes a content's rows from the library database, as emptying the trash does.
    void removeLocalRow(std::int32_t id);

    // This test's bucket in the shared storage server.
    std::string m_bucket;
};
