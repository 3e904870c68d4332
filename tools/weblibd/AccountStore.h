#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace weblibd {

class AuthThrottle;
class FormParams;
class ServerClock;
class VerifiedCodes;
class WebLibDatabase;

// Accounts (user ID + access code) and the libraries bound to them. The access code is kept only
// as an Argon2id hash (AccessCodeHash); a code stored by an earlier version as a salted HMAC is
// rehashed at its next good use. With a throttle, failed attempts are limited per account and
// delayed per address; with a cache of verified codes, an account's messages pay the slow hash
// once.
//
// A sign-in runs in three steps so that the slow hash never holds the database lock: identify()
// and conclude() under the lock, verify() between them without it.
class AccountStore final {
public:
    struct Auth {
        bool ok = false;
        const char* status = nullptr; // refusal status when !ok
        std::string description;
        std::string userId;
        std::string libraryId; // empty when the request named none
    };
    // What identify() found to check: the account named, its stored code and the code sent.
    struct Claim {
        std::string userId;
        std::string libraryId;
        std::string owner; // the account the library is bound to; empty when it is new
        std::string code;
        std::string salt, stored; // as stored; empty for an unknown user
        bool known = false;
        bool verified = false; // the cache of verified codes matched: no slow check needed
    };
    struct Step {
        std::optional<Auth> refusal;
        std::chrono::milliseconds retryAfter{0}; // the address must wait this long first
        Claim claim;
    };
    struct Verdict {
        bool good = false;
        std::string rehashed; // the Argon2id text that replaces an older HMAC
    };

    AccountStore(WebLibDatabase& db, const ServerClock& clock, AuthThrottle* throttle = nullptr,
                 VerifiedCodes* verified = nullptr)
        : m_db(db), m_clock(clock), m_throttle(throttle), m_verified(verified)
    { }

    // Creates the account; throws std::invalid_argument on a malformed ID or code, or when the
    // user ID is taken. The caller holds the database lock.
    void createAccount(const std::string& userId, const std::string& accessCode);
    bool exists(const std::string& userId);

    // Under the lock: finds the account named by "UserID", or, when the request carries no user
    // ID, the one that owns "LibraryID". Refuses a throttled account; asks an address over its
    // limit to wait (unless `delayServed`); counts the attempt as failed ahead of a slow check, so
    // that attempts checked at the same time cannot pass the limit.
    Step identify(const FormParams& params, bool requireLibrary, const std::string& address, bool delayServed);
    // Without the lock: the slow check, a few at a time (each takes tens of MB).
    static Verdict verify(const Claim& claim);
    // Under the lock, in the message's transaction: the outcome. A library ID the account has not
    // used yet is bound to it; one bound to another account is refused. A wrong code and an
    // unknown user get the same refusal, so that answers do not tell which user IDs exist.
    Auth conclude(const Claim& claim, const Verdict& verdict, const std::string& address);

    // Whether `code` is acceptable as an access code (it travels unescaped in request bodies).
    static bool isValidAccessCode(const std::string& code);

private:
    WebLibDatabase& m_db;
    const ServerClock& m_clock;
    AuthThrottle* m_throttle;
    VerifiedCodes* m_verified;
};

} // namespace weblibd
