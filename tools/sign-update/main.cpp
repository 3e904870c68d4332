// vellum-sign-update: the update signer's tool.
//
//   vellum-sign-update keygen PRIVATE_KEY_FILE       new key pair; prints the public key
//   vellum-sign-update public-key PRIVATE_KEY_FILE   prints the public key of a private key
//   vellum-sign-update sign PRIVATE_KEY_FILE APP     writes APP's signed manifest
//   vellum-sign-update verify PUBLIC_KEY APP         checks APP as the updater does
//   vellum-sign-update sign-archive PRIVATE_KEY_FILE ARCHIVE
//                                                    writes ARCHIVE.sig, the archive's signature
//   vellum-sign-update verify-archive PUBLIC_KEY ARCHIVE
//                                                    checks ARCHIVE against ARCHIVE.sig
//
// The public key (base16) goes into the distributor's custom file as "UpdatePublicKey". The
// private key file is created readable by its owner only and never overwritten.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/QNException.h"
#include "update/UpdateArchiveSignature.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"
#include "update/UpdateVerifier.h"

namespace {

// Returns 2, which sets a wrong call apart from the 1 of a refusal or an error.
int usage()
{
    std::fprintf(stderr, "usage: vellum-sign-update keygen PRIVATE_KEY_FILE\n"
                         "       vellum-sign-update public-key PRIVATE_KEY_FILE\n"
                         "       vellum-sign-update sign PRIVATE_KEY_FILE APPLICATION_FOLDER\n"
                         "       vellum-sign-update verify PUBLIC_KEY APPLICATION_FOLDER\n"
                         "       vellum-sign-update sign-archive PRIVATE_KEY_FILE ARCHIVE\n"
                         "       vellum-sign-update verify-archive PUBLIC_KEY ARCHIVE\n");
    return 2;
}

// Reads up to the first white space, so the line end that writeNewPrivateKey() adds is not part of
// the key. A missing file and one holding just white space both end in the exception.
std::string readKey(const std::string& path)
{
    std::ifstream in(path);
    std::string key;
    if (!(in >> key))
        throw QNException(QNExceptionName::kInvalidParam, 0, "Cannot read the key file " + path);
    return key;
}

// Asks for one byte more than the limit. A file that is too long therefore comes back as a text
// over the limit, instead of being cut to a length that looks acceptable, and a huge file is never
// loaded whole.
std::string readSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(UpdateArchiveSignature::kMaxTextBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets both the end and the fail flag, which is the normal case
    // here. A file that could not be opened sets the fail flag without the end flag and is
    // refused.
    if (in.bad() || (!in.eof() && !in))
        throw QNException(QNExceptionName::kInvalidParam, 0, "Cannot read " + path);
    // Drops the zero bytes of the buffer that the file did not fill.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

void writeNewPrivateKey(const std::string& path, const std::string& key)
{
    // O_EXCL makes the call fail if the path exists, so an older key cannot be lost. The mode is
    // given at creation, which leaves no moment when others could open the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw QNException(QNExceptionName::kInvalidParam, 0, "Cannot create " + path + ": " + std::strerror(errno));
    const std::string text = key + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close() stands first in the condition so that the descriptor is released even after a failed
    // write. A partial write counts as a failure too, and close() itself can report a late one.
    if (::close(fd) != 0 || !written)
        throw QNException(QNExceptionName::kInvalidParam, 0, "Cannot write " + path);
}

} // namespace

// Each branch tests the command together with its argument count. Whatever matches none of them,
// such as "sign" without a folder, falls through to the usage text at the end. Three is the least
// count, since each command takes at least one operand.
int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "keygen" && argc == 3) {
            const auto pair = UpdateSignature::GenerateKeyPair();
            // The private key is stored before the public one is printed: if the file cannot be
            // created, no public key appears that nobody could sign for.
            writeNewPrivateKey(argv[2], pair.privateKey);
            std::printf("%s\n", pair.publicKey.c_str());
            return 0;
        }
        if (command == "public-key" && argc == 3) {
            std::printf("%s\n", UpdateSignature::PublicKeyOf(readKey(argv[2])).c_str());
            return 0;
        }
        if (command == "sign" && argc == 4) {
            UpdateManifest::WriteSigned(argv[3], readKey(argv[2]));
            return 0;
        }
        if (command == "verify" && argc == 4) {
            // The arguments change places here: the folder comes first for the verifier, while the
            // command line names the key first. A refusal is an ordinary verdict with a reason,
            // not an exception.
            const auto verdict = UpdateVerifier::Verify(argv[3], argv[2]);
            if (verdict.accepted)
                return 0;
            std::fprintf(stderr, "refused: %s\n", verdict.reason.c_str());
            return 1;
        }
        if (command == "sign-archive" && argc == 4) {
            const std::string archive = argv[3];
            const auto statement = UpdateArchiveSignature::Describe(archive);
            // Binary mode keeps the signature text byte for byte as it was made, and an existing
            // .sig file is replaced.
            std::ofstream out(archive + ".sig", std::ios::binary | std::ios::trunc);
            out << UpdateArchiveSignature::Sign(statement, readKey(argv[2]));
            // Closing flushes the buffer, so an error such as a full disk shows in the stream's
            // state before it is tested.
            out.close();
            if (!out)
                throw QNException(QNExceptionName::kInvalidParam, 0, "Cannot write " + archive + ".sig");
            return 0;
        }
        if (command == "verify-archive" && argc == 4) {
            const std::string archive = argv[3];
            // Two things must hold: the .sig file passes the signature check with the given public
            // key, and the statement in it equals one made afresh from the archive on disk. The
            // second catches a genuine signature that belongs to another archive.
            const auto statement = UpdateArchiveSignature::Verify(readSmallFile(archive + ".sig"), argv[2]);
            if (statement == UpdateArchiveSignature::Describe(archive))
                return 0;
            std::fprintf(stderr, "refused: %s is not the archive its signature describes\n", archive.c_str());
            return 1;
        }
    } catch (const QNException& e) {
        std::fprintf(stderr, "vellum-sign-update: %s\n", e.reason().c_str());
        return 1;
    }
    return usage();
}
