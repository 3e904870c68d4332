#pragma once
#include <string>
#include <string_view>

// Ed25519 keys and signatures as lower-case base16 text: a key is 32 bytes (64 digits), a
// signature 64 bytes (128 digits). Safe from any thread.
class UpdateSignature final {
public:
    struct KeyPair {
        std::string publicKey;
        std::string privateKey;
    };

    static KeyPair GenerateKeyPair();
    // The public key that belongs to a private key. Raises "QNInvalidParam" for a malformed key.
    static std::string PublicKeyOf(const std::string& privateKey);
    // Raises "QNInvalidParam" for a malformed key.
    static std::string Sign(const std::string& privateKey, std::string_view message);
    // False for a wrong signature and for a malformed key or signature.
    static bool Verify(const std::string& publicKey, std::string_view message, std::string_view signature);
};
