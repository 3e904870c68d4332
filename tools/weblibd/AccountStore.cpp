#include "AccountStore.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <stdexcept>

#include "FormParams.h"
#include "QNUtilCodec.h"
#include "ServerClock.h"
#include "SqliteStatement.h"
#include "Validation.h"
#include "WebLibDatabase.h"
#include "WebLibStatus.h"

namespace {
QNBytes codeDigest(const QNBytes& salt, const std::string& code)
{
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(salt.data(), salt.size());
    QNBytes digest(CryptoPP::SHA256::DIGESTSIZE);
    hmac.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(code.data()), code.size());
    return digest;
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
    QNBytes salt(16);
    CryptoPP::AutoSeededRandomPool().GenerateBlock(salt.data(), salt.size());
    SqliteStatement insert(m_db.connection(),
                           "INSERT INTO account(user_id, code_salt, code_hash, created) VALUES(?, ?, ?, ?)");
    insert.bind(1, userId)
        .bind(2, QNUtil::base16enc(salt))
        .bind(3, QNUtil::base16enc(codeDigest(salt, accessCode)))
        .bind(4, m_clock.now())
        .run();
}

bool AccountStore::exists(const std::string& userId)
{
    SqliteStatement select(m_db.connection(), "SELECT 1 FROM account WHERE user_id = ?");
    select.bind(1, userId);
    return select.step();
}

bool AccountStore::codeMatches(const std::string& userId, const std::string& code)
{
    SqliteStatement select(m_db.connection(), "SELECT code_salt, code_hash FROM account WHERE user_id = ?");
    select.bind(1, userId);
    if (!select.step()) {
        return false;
    }
    QNBytes expected = QNUtil::base16dec(select.text(1));
    QNBytes actual = codeDigest(QNUtil::base16dec(select.text(0)), code);
    return expected.size() == actual.size() && CryptoPP::VerifyBufsEqual(expected.data(), actual.data(), actual.size());
}

AccountStore::Auth AccountStore::authenticate(const FormParams& params, bool requireLibrary)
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
        SqliteStatement select(m_db.connection(), "SELECT user_id FROM library WHERE library_id = ?");
        select.bind(1, libraryId);
        if (select.step()) {
            owner = select.text(0);
        }
    }
    if (userId.empty()) {
        // Messages without a user ID name the account through a library it has used before.
        if (owner.empty()) {
            return refuse(WebLibStatus::kAuthRefused, kRefused);
        }
        userId = owner;
    }
    if (!codeMatches(userId, code)) {
        return refuse(WebLibStatus::kAuthRefused, kRefused);
    }
    if (!owner.empty() && owner != userId) {
        return refuse(WebLibStatus::kAuthRefused, "the library belongs to another account");
    }
    if (!libraryId.empty() && owner.empty()) {
        SqliteStatement insert(m_db.connection(), "INSERT INTO library(library_id, user_id) VALUES(?, ?)");
        insert.bind(1, libraryId).bind(2, userId).run();
    }
    Auth auth;
    auth.ok = true;
    auth.userId = userId;
    auth.libraryId = libraryId;
    return auth;
}
