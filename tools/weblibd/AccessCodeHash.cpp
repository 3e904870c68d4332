/*
 * Makes and checks the stored text of access codes. New codes go through make() and verify(),
 * where libsodium puts salt and costs into the text itself; older ones go through verifyLegacy()
 * with a separate salt. isSlowHash() tells the two forms apart, so callers ask it first to choose
 * the check.
 */
#include "tools/weblibd/AccessCodeHash.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>
#include <sodium.h>

#include <stdexcept>

#include "common/QNTypes.h"
#include "common/QNUtilCodec.h"

namespace weblibd {

namespace {
constexpr const char* kPrefix = "$argon2id$";

void initialise()
{
    // Safe to call from several threads and more than once.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}
} // namespace

std::string AccessCodeHash::make(const std::string& code)
{
    initialise();
    // The text ends with a zero byte inside the buffer, and the returned string stops there.
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(out, code.data(), code.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("cannot hash the access code (out of memory)");
    }
    return out;
}

bool AccessCodeHash::isSlowHash(const std::string& stored)
{
    // Searching backwards from position 0 tests the start of the text and nothing else. The size
    // must leave room for the closing zero byte within libsodium's fixed length.
    return stored.rfind(kPrefix, 0) == 0 && stored.size() < crypto_pwhash_STRBYTES;
}

bool AccessCodeHash::verify(const std::string& stored, const std::string& code)
{
    if (!isSlowHash(stored)) {
        return false;
    }
    initialise();
    return crypto_pwhash_str_verify(stored.c_str(), code.data(), code.size()) == 0;
}

bool AccessCodeHash::verifyLegacy(const std::string& saltHex, const std::string& digestHex, const std::string& code)
{
    const QNBytes salt = QNUtil::base16dec(saltHex);
    const QNBytes expected = QNUtil::base16dec(digestHex);
    // The comparison below reads 32 bytes from both buffers, so a digest of another length must be
    // turned away first.
    if (salt.empty() || expected.size() != CryptoPP::SHA256::DIGESTSIZE) {
        return false;
    }
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(salt.data(), salt.size());
    QNBytes actual(CryptoPP::SHA256::DIGESTSIZE);
    hmac.CalculateDigest(actual.data(), reinterpret_cast<const CryptoPP::byte*>(code.data()), code.size());
    return CryptoPP::VerifyBufsEqual(expected.data(), actual.data(), actual.size());
}

} // namespace weblibd
