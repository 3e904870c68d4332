#include "tools/weblibd/AccountStore.h"

#include <stdexcept>

#include "tools/weblibd/AccessCodeHash.h"
#include "tools/weblibd/AuthThrottle.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/VerifiedCodes.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "tools/weblibd/WebLibStatus.h"

namespace weblibd {

namespace {
// An unknown user costs the same slow hash as a known one: the answer's time does not tell
// which user IDs exist.
void spendHashTime(const std::string& code)
{
    static const std::string dummy = AccessCodeHash::make("no-such-account-code");
    AccessCodeHash::verify(dummy, code);
}

AccountStore::Auth refuse(const char* status, std::string description)
{
    AccountStore::Auth auth;
    auth.status = status;
    auth.description = std::move(description);
    return auth;
}
} // namespace

bool AccountStore::isValidAccessCode(const std::string& code)
{
    return code.size() >= 8 && Validation::isIdentifier(code, 256);
}

void AccountStore::createAccount(const std::string& userId, const std::string& accessCode)
{
    if (!Validation::isUserId(userId)) {
        throw std::invalid_argument("a user ID is 1 to 128 characters of A-Z a-z 0-9 . _ - @");
    }
    if (!isValidAccessCode(accessCode)) {
        throw std::invalid_argument("an access code is 8 to 256 characters of A-Z a-z 0-9 . _ -");
    }
    if (exists(userId)) {
        throw std::invalid_argument("the user ID " + userId + " exists already");
    }
    // The Argon2id text carries its own salt: code_salt stays empty.
    sqlite::SqliteStatement insert(m_db.connection(),
                                   "INSERT INTO account(user_id, code_salt, code_hash, created) VALUES(?, '', ?, ?)");
    insert.bind(1, userId).bind(2, AccessCodeHash::make(accessCode)).bind(3, m_clock.now()).run();
}

bool AccountStore::exists(const std::string& userId)
{
    sqlite::SqliteStatement select(m_db.connection(), "SELECT 1 FROM account WHERE user_id = ?");
    select.bind(1, userId);
    return select.step();
}

bool AccountStore::codeMatches(const std::string& userId, const std::string& code)
{
    sqlite::SqliteStatement select(m_db.connection(), "SELECT code_salt, code_hash FROM account WHERE user_id = ?");
    select.bind(1, userId);
    if (!select.step()) {
        spendHashTime(code);
        return false;
    }
    if (m_verified && m_verified->matches(userId, code)) {
        return true;
    }
    const std::string salt = select.textAt(0);
    const std::string stored = select.textAt(1);
    bool good = false;
    if (AccessCodeHash::isSlowHash(stored)) {
        good = AccessCodeHash::verify(stored, code);
    } else if (AccessCodeHash::verifyLegacy(salt, stored, code)) {
        good = true;
        sqlite::SqliteStatement rehash(m_db.connection(),
                                       "UPDATE account SET code_salt = '', code_hash = ? WHERE user_id = ?");
        rehash.bind(1, AccessCodeHash::make(code)).bind(2, userId).run();
    }
    if (good && m_verified) {
        m_verified->remember(userId, code);
    }
    return good;
}

AccountStore::Auth AccountStore::authenticate(const FormParams& params, bool requireLibrary, const std::string& address)
{
    static const char* const kRefused = "access refused";
    std::string userId = params.value("UserID");
    std::string libraryId = params.value("LibraryID");
    std::string code = params.value("AccessCode");

    if (!libraryId.empty() && !Validation::isIdentifier(libraryId)) {
        return refuse(WebLibStatus::kInvalidParam, "malformed LibraryID");
    }
    if (libraryId.empty() && (requireLibrary || userId.empty())) {
        return refuse(WebLibStatus::kInvalidParam, "LibraryID missing");
    }
    if (code.empty()) {
        return refuse(WebLibStatus::kAuthRefused, kRefused);
    }

    std::string owner;
    if (!libraryId.empty()) {
        sqlite::SqliteStatement select(m_db.connection(), "SELECT user_id FROM library WHERE library_id = ?");
        select.bind(1, libraryId);
        if (select.step()) {
            owner = select.textAt(0);
        }
    }
    if (userId.empty()) {
        // Messages without a user ID name the account through a library it has used before.
        if (owner.empty()) {
            return refuse(WebLibStatus::kAuthRefused, kRefused);
        }
        userId = owner;
    }
    if (m_throttle && m_throttle->blocked(userId, address, m_clock.now())) {
        return refuse(WebLibStatus::kAuthRefused, "too many failed attempts, try again later");
    }
    if (!codeMatches(userId, code)) {
        if (m_throttle) {
            m_throttle->failed(exists(userId) ? userId : std::string(), address, m_clock.now());
        }
        return refuse(WebLibStatus::kAuthRefused, kRefused);
    }
    if (!owner.empty() && owner != userId) {
        return refuse(WebLibStatus::kAuthRefused, "the library belongs to another account");
    }
    if (!libraryId.empty() && owner.empty()) {
        sqlite::SqliteStatement insert(m_db.connection(), "INSERT INTO library(library_id, user_id) VALUES(?, ?)");
        insert.bind(1, libraryId).bind(2, userId).run();
    }
    Auth auth;
    auth.ok = true;
    auth.userId = userId;
    auth.libraryId = libraryId;
    return auth;
}

} // namespace weblibd
