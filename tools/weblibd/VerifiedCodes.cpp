/*
 * Tells whether a code equals the one last stored for an account, by comparing keyed digests in
 * constant time until the entry expires.
 */
#include "tools/weblibd/VerifiedCodes.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

namespace weblibd {

VerifiedCodes::VerifiedCodes() : m_key(32)
{
    CryptoPP::AutoSeededRandomPool().GenerateBlock(m_key.data(), m_key.size());
}

QNBytes VerifiedCodes::digest(const std::string& code) const
{
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(m_key.data(), m_key.size());
    QNBytes out(CryptoPP::SHA256::DIGESTSIZE);
    hmac.CalculateDigest(out.data(), reinterpret_cast<const CryptoPP::byte*>(code.data()), code.size());
    return out;
}

bool VerifiedCodes::matches(const std::string& userId, const std::string& code) const
{
    auto found = m_entries.find(userId);
    // An expired entry stays in the map until remember() replaces it or forget() erases it.
    if (found == m_entries.end() || std::chrono::steady_clock::now() >= found->second.expires) {
        return false;
    }
    const QNBytes actual = digest(code);
    return CryptoPP::VerifyBufsEqual(actual.data(), found->second.digest.data(), actual.size());
}

void VerifiedCodes::remember(const std::string& userId, const std::string& code)
{
    // A new code replaces the account's earlier one and restarts the five minutes; matches() never
    // extends them.
    m_entries[userId] = Entry{digest(code), std::chrono::steady_clock::now() + kLifetime};
}

} // namespace weblibd
