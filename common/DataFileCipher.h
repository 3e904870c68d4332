#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/QNTypes.h"

// The cipher of a store's content data file, keyed by the receiving library's ID: AES-256-GCM
// with a key derived by HKDF-SHA256 from the library ID and a fixed product label. A file is the
// magic "VLDATA", a format byte pair, a 12-byte random nonce, the ciphertext and the 16-byte tag;
// the magic and format are authenticated with the content. Stateless after construction; an
// instance may be used from several threads.
class DataFileCipher final {
public:
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    explicit DataFileCipher(std::string_view libraryId);

    // The enciphered file for `plain`, with a fresh nonce.
    QNBytes encipher(std::string_view plain) const;
    // The plain text, or nullopt when the bytes are not a data file for this library (wrong
    // magic, wrong library, truncated or altered).
    std::optional<std::string> decipher(const QNBytes& file) const;

    // Reads a file and deciphers it; nullopt when it is missing, larger than kMaxFileSize or does
    // not decipher.
    std::optional<std::string> decipherFile(const std::string& path) const;
    // Writes the enciphered file; throws QNException ("QNOSErrorException") when it cannot.
    void encipherToFile(std::string_view plain, const std::string& path) const;

private:
    QNBytes m_key;
};
