#pragma once
#include <chrono>
#include <map>
#include <string>

#include "common/QNTypes.h"

namespace weblibd {

// Remembers for a few minutes which access code was last verified for an account, as a keyed
// digest (HMAC-SHA256 under a random key of this process, never the code itself), so that the
// messages of one synchronisation pay the slow hash once rather than once each. Not thread safe:
// the dispatcher calls it under the database lock.
class VerifiedCodes final {
public:
    VerifiedCodes();

    bool matches(const std::string& userId, const std::string& code) const;
    void remember(const std::string& userId, const std::string& code);
    void forget(const std::string& userId) { m_entries.erase(userId); }

    static constexpr std::chrono::minutes kLifetime{5};

private:
    QNBytes digest(const std::string& code) const;

    struct Entry {
        QNBytes digest;
        std::chrono::steady_clock::time_point expires;
    };
    QNBytes m_key;
    std::map<std::string, Entry> m_entries; // one per account that signed in: bounded by the accounts
};

} // namespace weblibd
