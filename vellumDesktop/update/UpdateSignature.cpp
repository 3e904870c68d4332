/*
 * Creates Ed25519 key pairs, signs messages and checks signatures, with keys and signatures passed
 * as hexadecimal text in either letter case. The text is checked for length and digits before it
 * is decoded, because Crypto++ is handed bare pointers and reads a fixed number of bytes from
 * them. Signing and key derivation throw on a malformed key, whereas Verify answers false for
 * malformed input.
 */
#include "update/UpdateSignature.h"

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

#include "common/QNException.h"
#include "common/QNUtilCodec.h"

namespace {

bool isHex(std::string_view text, std::size_t digits)
{
    if (text.size() != digits)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// A secret key of 32 bytes takes 64 digits; a shorter one would let the signer read past the end
// of the buffer.
QNBytes keyBytes(std::string_view key)
{
    if (!isHex(key, 2 * CryptoPP::ed25519PrivateKey::SECRET_KEYLENGTH))
        throw QNException(QNExceptionName::kInvalidParam, 0, "An Ed25519 key is 64 hexadecimal digits.");
    return QNUtil::base16dec(key);
}

// The signer exposes its key only through a general interface, hence the cast. The reference
// points into `signer` and must not outlive it.
const CryptoPP::ed25519PrivateKey& privateKeyOf(const CryptoPP::ed25519::Signer& signer)
{
    return dynamic_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
}

} // namespace

UpdateSignature::KeyPair UpdateSignature::GenerateKeyPair()
{
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::ed25519::Signer signer;
    signer.AccessPrivateKey().GenerateRandom(random);
    const auto& key = privateKeyOf(signer);
    const std::string_view secret(reinterpret_cast<const char*>(key.GetPrivateKeyBytePtr()),
                                  CryptoPP::ed25519PrivateKey::SECRET_KEYLENGTH);
    // `secret` still points into the signer's key. The public half comes from PublicKeyOf, so it
    // is the one that can later be derived from the stored private key.
    return {PublicKeyOf(QNUtil::base16enc(secret)), QNUtil::base16enc(secret)};
}

std::string UpdateSignature::PublicKeyOf(const std::string& privateKey)
{
    const QNBytes secret = keyBytes(privateKey);
    // Given only the secret, the signer computes the matching public key itself.
    const CryptoPP::ed25519::Signer signer(secret.data());
    const std::string_view publicKey(reinterpret_cast<const char*>(privateKeyOf(signer).GetPublicKeyBytePtr()),
                                     CryptoPP::ed25519PrivateKey::PUBLIC_KEYLENGTH);
    return QNUtil::base16enc(publicKey);
}

std::string UpdateSignature::Sign(const std::string& privateKey, std::string_view message)
{
    const QNBytes secret = keyBytes(privateKey);
    const CryptoPP::ed25519::Signer signer(secret.data());
    CryptoPP::AutoSeededRandomPool random; // unused by Ed25519, which is deterministic
    std::string signature(signer.SignatureLength(), '\0');
    const std::size_t length = signer.SignMessage(random, reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                                  message.size(), reinterpret_cast<CryptoPP::byte*>(signature.data()));
    // The buffer is sized beforehand and cut to the length really written: 64 bytes, so 128
    // digits.
    signature.resize(length);
    return QNUtil::base16enc(signature);
}

bool UpdateSignature::Verify(const std::string& publicKey, std::string_view message, std::string_view signature)
{
    // A wrong length or a stray character, even a trailing line break, counts as an invalid
    // signature and not as an error.
    if (!isHex(publicKey, 2 * CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH) ||
        !isHex(signature, 2 * CryptoPP::ed25519Verifier::SIGNATURE_LENGTH))
        return false;
    const QNBytes key = QNUtil::base16dec(publicKey);
    const QNBytes bytes = QNUtil::base16dec(signature);
    try {
        const CryptoPP::ed25519::Verifier verifier(key.data());
        return verifier.VerifyMessage(reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size(),
                                      bytes.data(), bytes.size());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}
