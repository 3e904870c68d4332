#include "common/InstallationKey.h"

#include <cryptopp/osrng.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "common/AtomicFile.h"
#include "common/FileStamp.h"
#include "common/QNException.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilFile.h"

namespace {

constexpr std::size_t kDigits = 2 * InstallationKey::kKeyBytes;

[[noreturn]] void raise(const std::string& what, int error)
{
    throw QNException(QNExceptionName::kOSError, error,
                      what + " " + InstallationKey::Path() + ": " + std::strerror(error));
}

bool isKey(const std::string& text)
{
    return text.size() == kDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The key in the file, or an empty string when there is no file yet.
std::string readKey(const std::string& path, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        raise("Cannot read the key file", errno);
    }
    char buffer[kDigits + 2] = {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A key file an earlier version or a copy left open to others is closed again.
        if ((info.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
        got = ::read(fd, buffer, sizeof buffer);
    }
    ::close(fd);
    std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!isKey(text))
        raise("No key in the key file", EINVAL);
    return text;
}

// Writes a fresh key under a temporary name and links it into place: the link fails when another
// process was quicker, and then that process's key is the one.
void createKey(const std::string& path)
{
    QNBytes bytes(InstallationKey::kKeyBytes);
    CryptoPP::AutoSeededRandomPool().GenerateBlock(bytes.data(), bytes.size());
    const std::string text = QNUtil::base16enc(bytes) + "\n";

    // Of two programs starting at once, one creates the key and the other reads it.
    if (AtomicFile::CreateOnce(path, text, 0600) == AtomicFile::Created::Failed)
        raise("Cannot create the key file", errno);
}

// The key read last and the file it came from. Every database operation asks for the key, so the
// file is read again only when it is another file or was changed since (its change time moves on
// any write, rename or chmod).
class ReadKeyCache final {
public:
    std::optional<std::string> find(const std::string& path)
    {
        const auto now = FileStamp::Of(path);
        if (!now)
            return std::nullopt;
        const std::lock_guard lock(m_mutex);
        if (path != m_path || !m_stamp || *m_stamp != *now)
            return std::nullopt;
        return m_key;
    }
    void remember(const std::string& path, const struct stat& info, const std::string& key)
    {
        const std::lock_guard lock(m_mutex);
        m_path = path;
        m_stamp = FileStamp(info);
        m_key = key;
    }

private:
    std::mutex m_mutex;
    std::string m_path;
    std::optional<FileStamp> m_stamp;
    std::string m_key;
};

ReadKeyCache& readKeyCache()
{
    static ReadKeyCache cache;
    return cache;
}

// The key of the file, remembered with the state of the file it was read from.
std::string readAndRememberKey(const std::string& path)
{
    struct stat info { };
    std::string key = readKey(path, info);
    if (!key.empty())
        readKeyCache().remember(path, info, key);
    return key;
}

} // namespace

std::string InstallationKey::Path()
{
    return *QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}) + "/vellum/identity.key";
}

std::string InstallationKey::Base16()
{
    const std::string path = Path();
    if (auto known = readKeyCache().find(path))
        return *known;
    if (auto key = readAndRememberKey(path); !key.empty())
        return key;
    const std::string folder = QNUtil::deletingLastPathComponent(path);
    QNUtil::createDirectory(folder, QNUtil::createFileAttr(0700));
    createKey(path);
    auto key = readAndRememberKey(path);
    if (key.empty())
        raise("Cannot read the key file", ENOENT);
    return key;
}
