#pragma once
#include <string>

namespace weblibd {

// The stored form of an access code: an Argon2id hash (libsodium's "$argon2id$..." text, which
// carries its own salt and costs), slow enough that a stolen database does not give the codes
// away. Codes stored by earlier versions as a salted HMAC-SHA256 are still recognised, so that
// they can be replaced at the next good sign-in. Safe from any thread.
class AccessCodeHash final {
public:
    // Throws std::runtime_error when the hash cannot be made (out of memory).
    static std::string make(const std::string& code);
    // Whether `code` matches a stored Argon2id hash; false for any other stored text.
    static bool verify(const std::string& stored, const std::string& code);
    // Whether `code` matches an older salted HMAC-SHA256 (base16 salt and digest), in constant time.
    static bool verifyLegacy(const std::string& saltHex, const std::string& digestHex, const std::string& code);
    static bool isSlowHash(const std::string& stored);
};

} // namespace weblibd
