#pragma once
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
// per address; with a cache of verified codes, an account's messages pay the slow hash once.
// Callers hold the database lock.
class AccountStore final {
public:
    struct Auth {
        bool ok = false;
        const char* status = nullptr; // refusal status when !ok
        std::string description;
        std::string userId;
        std::string libraryId; // empty when the request named none
    };

    AccountStore(WebLibDatabase& db, const ServerClock& clock, AuthThrottle* throttle = nullptr,
                 VerifiedCodes* verified = nullptr)
        : m_db(db), m_clock(clock), m_throttle(throttle), m_verified(verified)
    { }

    // Creates the account; throws std::invalid_argument on a malformed ID or code, or when the
    // user ID is taken.
    void createAccount(const std::string& userId, const std::string& accessCode);
    bool exists(const std::string& userId);

    // Checks "AccessCode" against the account named by "UserID", or, when the request carries no
    // user ID, against the account that owns "LibraryID". A library ID the account has not used
    // yet is bound to it; one bound to another account is refused. A wrong code and an unknown
    // user get the same refusal, so that answers do not tell which user IDs exist. `address` is
    // the client's, for the throttle; while it or the account is throttled, every attempt is
    // refused.
    Auth authenticate(const FormParams& params, bool requireLibrary, const std::string& address = {});

    // Whether `code` is acceptable as an access code (it travels unescaped in request bodies).
    static bool isValidAccessCode(const std::string& code);

private:
    bool codeMatches(const std::string& userId, const std::string& code);

    WebLibDatabase& m_db;
    const ServerClock& m_clock;
    AuthThrottle* m_throttle;
    VerifiedCodes* m_verified;
};

} // namespace weblibd
