/*
 * Accepts an unpacked application folder only after a fixed order of steps: the manifest and its
 * signature are read with a size limit, the signature is checked over the manifest's raw bytes,
 * and only then is the manifest parsed and compared with the folder. Text that fails the signature
 * check thus does not reach the parser. Every step that fails ends the check with a reason of its
 * own.
 */
#include "update/UpdateVerifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/QNException.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"

namespace {

// The whole file when it is a regular file (not a link) of at most maxBytes; nullopt otherwise.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. Type and size are
    // then asked of the descriptor, so they describe the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // One read may return fewer bytes than asked for. A file that ends early leaves `done` short,
    // and the result is nullopt, not padded text.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size())
        return std::nullopt;
    return bytes;
}

UpdateVerifier::Verdict refused(std::string reason)
{
    return {false, std::move(reason)};
}

} // namespace

UpdateVerifier::Verdict UpdateVerifier::Verify(const std::string& appFolder, const std::string& publicKey)
{
    if (publicKey.empty())
        return refused("no update public key is configured, so no update can be verified");
    struct stat info { };
    if (::lstat(appFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return refused("the archive holds no application folder");

    const std::string root = appFolder + "/";
    const auto manifestText = readSmallFile(root + UpdateManifest::kManifestPath, UpdateManifest::kMaxManifestBytes);
    if (!manifestText)
        return refused("the update has no manifest");
    auto signature = readSmallFile(root + UpdateManifest::kSignaturePath, 1024);
    if (!signature)
        return refused("the update manifest is not signed");
    // Verify wants the bare 128 digits: a file of 128 digits and "\r\n" shrinks from 130
    // characters to 128.
    while (!signature->empty() && (signature->back() == '\n' || signature->back() == '\r'))
        signature->pop_back();
    if (!UpdateSignature::Verify(publicKey, *manifestText, *signature))
        return refused("the update manifest's signature is not the update signer's");

    try {
        const UpdateManifest expected = UpdateManifest::Parse(*manifestText);
        const UpdateManifest actual = UpdateManifest::FromFolder(appFolder, false);
        const std::string difference = actual.DifferenceFrom(expected);
        if (!difference.empty())
            return refused("the update does not match its manifest: " + difference);
    } catch (const QNException& e) {
        return refused(e.reason());
    }
    return {true, {}};
}
