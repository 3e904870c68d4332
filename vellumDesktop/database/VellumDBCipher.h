#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "common/QNTypes.h"

// The at-rest cipher of protected database values: AES-256-GCM under the distribution's at-rest
// key (custom file "AtRestKey", base16), a fresh random 96-bit nonce per value. The stored text is
// the lowercase base16 of nonce, ciphertext and 128-bit tag. Every installation of a distribution
// shares the key, so a library database read back from cloud storage on another computer opens.
// An instance reads the key once; make one per operation. Not shared between threads.
class VellumDBCipher final {
public:
    VellumDBCipher();
    // A cipher with an explicit base16 key (tests, tools).
    explicit VellumDBCipher(std::string base16Key);
    ~VellumDBCipher();
    VellumDBCipher(const VellumDBCipher&) = delete;
    VellumDBCipher& operator=(const VellumDBCipher&) = delete;

    // The stored form of a value; an absent value stays absent. Raises "VellumDataBaseException"
    // (code 0) when the at-rest key is not 64 hexadecimal digits.
    std::optional<std::string> Encrypt(const std::optional<std::string>& value);
    // The value behind a stored form; absent when the stored text is absent, malformed, made
    // under another key or altered. Never raises.
    std::optional<std::string> Decrypt(const std::optional<std::string>& stored);

    // Bytes from a pool seeded by the operating system (nonces, identifiers).
    static QNBytes RandomBytes(std::size_t n);

    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kNonceSize = 12;
    static constexpr std::size_t kTagSize = 16;

private:
    struct Encryptor;
    struct Decryptor;

    // The 32 key bytes, or nullopt when the configured key is unusable.
    const std::optional<QNBytes>& key();

    std::string m_keyText;
    bool m_keyLoaded = false;
    bool m_keyParsed = false;
    std::optional<QNBytes> m_key;
    // Keyed once and used for every value this instance encrypts or decrypts (each value brings
    // its nonce): setting the key is what a read or write of many rows would otherwise spend its
    // time on.
    std::unique_ptr<Encryptor> m_encryptor;
    std::unique_ptr<Decryptor> m_decryptor;
};
