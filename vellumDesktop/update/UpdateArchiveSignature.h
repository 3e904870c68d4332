#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The update signer's statement about one update archive, signed with Ed25519, so that the
// archive is checked before a single entry of it is unpacked. It travels as a small text file
// beside the archive (see UpdateInstaller::SignatureURLFor). Text form, UTF-8:
//   vellum-update-archive 1
//   sha256 <64 lower-case hexadecimal digits: SHA-256 of the archive>
//   size <bytes of the archive>
//   unpacked <bytes of file data the archive unpacks to>
//   entries <entries of the archive>
//   signature <128 hexadecimal digits: Ed25519 over every line above, line breaks included>
// Safe from any thread.
class UpdateArchiveSignature final {
public:
    struct Statement {
        std::string sha256;
        std::uint64_t size = 0;
        std::uint64_t unpackedBytes = 0;
        std::uint64_t entries = 0;
        bool operator==(const Statement&) const = default;
    };

    // The statement for an archive file: its digest and size, and what it unpacks to under the
    // updater's rules. Raises "QNInvalidParam" when the file cannot be read or the updater
    // would refuse the archive.
    static Statement Describe(const std::string& archivePath);

    // The signed text of a statement. Raises "QNInvalidParam" for a malformed private key.
    static std::string Sign(const Statement& statement, const std::string& privateKey);

    // The statement of a signed text, when its signature is `publicKey`'s (base16). Raises
    // "QNInvalidParam" for a text longer than kMaxTextBytes, one that is not in the text form,
    // and a signature that is not the key's.
    static Statement Verify(std::string_view text, const std::string& publicKey);

    // SHA-256 of a file in lower-case base16. Raises "QNInvalidParam" when it cannot be read.
    static std::string DigestOfFile(const std::string& path);

    static constexpr std::size_t kMaxTextBytes = 4096;
};
