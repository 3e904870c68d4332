#pragma once
#include <string>

class FormParams;
class WebLibDatabase;
class ServerClock;

// Accounts (user ID + access code) and the libraries bound to them. The access code is kept only
// as a salted HMAC-SHA256 and compared in constant time. Callers hold the database lock.
class AccountStore final {
public:
    struct Auth {
        bool ok = false;
        const char* status = nullptr; // refusal status when !ok
        std::string description;
        std::string userId;
        std::string libraryId;        // empty when the request named none
    };

    AccountStore(WebLibDatabase& db, const ServerClock& clock) : m_db(db), m_clock(clock) {}

    // Creates the account; throws std::invalid_argument on a malformed ID or code, or when the
    // user ID is taken.
    void createAccount(const std::string& userId, const std::string& accessCode);
    bool exists(const std::string& userId);

    // Checks "AccessCode" against the account named by "UserID", or, when the request carries no
    // user ID, against the account that owns "LibraryID". A library ID the account has not used
    // yet is bound to it; one bound to another account is refused. A wrong code and an unknown
    // user get the same refusal, so that answers do not tell which user IDs exist.
    Auth authenticate(const FormParams& params, bool requireLibrary);

    // Whether `code` is acceptable as an access code (it travels unescaped in request bodies).
    static bool isValidAccessCode(const std::string& code);

private:
    bool codeMatches(const std::string& userId, const std::string& code);

    WebLibDatabase& m_db;
    const ServerClock& m_clock;
};
