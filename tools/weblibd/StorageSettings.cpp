/*
 * Moves the storage settings between the database, which holds host, bucket and access ID, and a
 * file in the data folder, which holds the secret key.
 */
#include "tools/weblibd/StorageSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/weblibd/ServerTempFile.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace weblibd {

std::string StorageSettings::secretPath(const std::string& dataDir)
{
    return dataDir + "/storage-secret";
}

StorageSettings StorageSettings::load(WebLibDatabase& db)
{
    StorageSettings s;
    s.host = db.setting("storage_host", s.host);
    s.bucket = db.setting("storage_bucket");
    s.accessId = db.setting("storage_access_id");
    // A missing or unreadable file is no error here: secretKey then stays empty.
    std::ifstream in(secretPath(db.dataDir()), std::ios::binary);
    if (in) {
        std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Trailing line ends are dropped, so a file holding "abc\r\n" gives the key "abc".
        while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
            secret.pop_back();
        }
        s.secretKey = secret;
    }
    return s;
}

void StorageSettings::save(WebLibDatabase& db, const StorageSettings& s)
{
    db.setSetting("storage_host", s.host);
    db.setSetting("storage_bucket", s.bucket);
    db.setSetting("storage_access_id", s.accessId);
    // An empty secret means "unchanged": the other three are stored, and the key file stays as it
    // was.
    if (s.secretKey.empty()) {
        return;
    }
    ServerTempFile temp(db.dataDir());
    temp.write(s.secretKey);
    temp.commit(secretPath(db.dataDir()));
}

} // namespace weblibd
