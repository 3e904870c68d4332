#include "StorageSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "WebLibDatabase.h"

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
    std::ifstream in(secretPath(db.dataDir()), std::ios::binary);
    if (in) {
        std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    if (s.secretKey.empty()) {
        return;
    }
    std::string path = secretPath(db.dataDir());
    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + temp);
    }
    bool ok = ::write(fd, s.secretKey.data(), s.secretKey.size()) == static_cast<ssize_t>(s.secretKey.size());
    ok = (::fsync(fd) == 0) && ok;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}
