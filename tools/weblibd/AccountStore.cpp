/*
 * Decides whether a request may act for an account, and for which library. identify() gathers what
 * is stored into a Claim, verify() runs the slow hash on that Claim alone, and conclude() reads
 * the database again, because it may have changed in between, before it grants access. The
 * throttle and the cache of verified codes are optional. An attempt is booked as failed in
 * identify() and taken back in conclude() when the code proves right, so the two must be called as
 * a pair.
 */
#include "tools/weblibd/AccountStore.h"

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "tools/weblibd/AccessCodeHash.h"
#include "tools/weblibd/AuthThrottle.h"
#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/VerifiedCodes.h"
#include "tools/weblibd/ServerClock.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

namespace {
// An unknown user costs the same slow hash as a known one: the answer's time does not tell
// which user IDs exist.
void spendHashTime(const std::string& code)
{
    // Made once and then reused. It comes from the same make() as real hashes, so checking against
    // it costs as much as checking a real account.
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
    // The lower limit of 8 is tested here, and the upper one of 256 is passed on with the check of
    // the characters.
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
    // Gives a readable message instead of a database error. The lock held by the caller keeps
    // another thread from adding the same ID before the insert.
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

// The Step returned has one of three meanings: a refusal, a wait to be served before asking again,
// or a Claim ready for verify(). Callers must look at them in that order, since the Claim is also
// partly filled in the first two cases.
AccountStore::Step AccountStore::identify(const FormParams& params, bool requireLibrary, const std::string& address,
                                          bool delayServed)
{
    static const char* const kRefused = "access refused";
    Step step;
    Claim& claim = step.claim;
    claim.userId = params.value("UserID");
    claim.libraryId = params.value("LibraryID");
    claim.code = params.value("AccessCode");

    if (!claim.libraryId.empty() && !Validation::isIdentifier(claim.libraryId)) {
        step.refusal = refuse(WebLibStatus::kInvalidParam, "malformed LibraryID");
        return step;
    }
    // A library ID is needed when the caller demands one, and also when there is no user ID,
    // because then nothing else names the account.
    if (claim.libraryId.empty() && (requireLibrary || claim.userId.empty())) {
        step.refusal = refuse(WebLibStatus::kInvalidParam, "LibraryID missing");
        return step;
    }
    if (claim.code.empty()) {
        step.refusal = refuse(WebLibStatus::kAuthRefused, kRefused);
        return step;
    }
    // An ID without a row leaves the owner empty, which conclude() reads as a library still to be
    // bound.
    if (!claim.libraryId.empty()) {
        sqlite::SqliteStatement select(m_db.connection(), "SELECT user_id FROM library WHERE library_id = ?");
        select.bind(1, claim.libraryId);
        if (select.step()) {
            claim.owner = select.textAt(0);
        }
    }
    if (claim.userId.empty()) {
        // Messages without a user ID name the account through a library it has used before.
        if (claim.owner.empty()) {
            step.refusal = refuse(WebLibStatus::kAuthRefused, kRefused);
            return step;
        }
        claim.userId = claim.owner;
    }
    const std::int64_t now = m_clock.now();
    // This comes before the cache is asked, so a blocked account is refused even with the right
    // code.
    if (m_throttle && m_throttle->accountBlocked(claim.userId, now)) {
        step.refusal = refuse(WebLibStatus::kAuthRefused, "too many failed attempts, try again later");
        return step;
    }
    sqlite::SqliteStatement select(m_db.connection(), "SELECT code_salt, code_hash FROM account WHERE user_id = ?");
    select.bind(1, claim.userId);
    if (select.step()) {
        claim.known = true;
        claim.salt = select.textAt(0);
        claim.stored = select.textAt(1);
        // A match spares the slow check, but conclude() still compares the stored hash.
        claim.verified = m_verified && m_verified->matches(claim.userId, claim.code);
    }
    // Nothing is booked for a code the cache has confirmed, so conclude() has nothing to take back
    // for it.
    if (claim.verified || !m_throttle) {
        return step;
    }
    // While a wait is due, the attempt is not booked yet. The caller waits and calls again with
    // `delayServed` set; without that flag the same delay would be asked for again.
    if (!delayServed) {
        step.retryAfter = m_throttle->addressDelay(address, now);
        if (step.retryAfter.count() > 0) {
            return step;
        }
    }
    // An unknown user is passed as an empty name, which the throttle skips. The address is still
    // charged, and made-up names do not fill the table of accounts.
    m_throttle->failed(claim.known ? claim.userId : std::string(), address, now);
    return step;
}

// Works on the Claim alone and touches no member, which is why it can run without the lock.
AccountStore::Verdict AccountStore::verify(const Claim& claim)
{
    // Each Argon2id check takes its memory cost (64 MiB): a flood of sign-ins runs a few at a time.
    static std::counting_semaphore<64> slots(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    // The semaphore is shared by all threads. Its size follows the processor count within 2 to 8:
    // 16 threads give 8 slots, and an unknown count, reported as 0, gives 2.
    slots.acquire();
    Verdict verdict;
    try {
        // The hash is computed for its time alone; the verdict stays not good.
        if (!claim.known) {
            spendHashTime(claim.code);
        } else if (AccessCodeHash::isSlowHash(claim.stored)) {
            verdict.good = AccessCodeHash::verify(claim.stored, claim.code);
        } else if (AccessCodeHash::verifyLegacy(claim.salt, claim.stored, claim.code)) {
            verdict.good = true;
            verdict.rehashed = AccessCodeHash::make(claim.code);
        }
    } catch (...) {
        // A slot not given back would be lost for good, and once all were lost every sign-in would
        // wait forever.
        slots.release();
        throw;
    }
    slots.release();
    return verdict;
}

AccountStore::Auth AccountStore::conclude(const Claim& claim, const Verdict& verdict, const std::string& address)
{
    static const char* const kRefused = "access refused";
    const std::int64_t now = m_clock.now();
    if (!claim.verified && !verdict.good) {
        return refuse(WebLibStatus::kAuthRefused, kRefused);
    }
    // The same condition as in identify(), so exactly what was booked there is taken back.
    if (!claim.verified && m_throttle) {
        m_throttle->forgive(claim.userId, address, now);
    }
    // The code was checked against what was stored then; a code changed meanwhile decides.
    sqlite::SqliteStatement select(m_db.connection(), "SELECT code_hash FROM account WHERE user_id = ?");
    select.bind(1, claim.userId);
    // Fails when the account has gone or its hash has changed: if the code was replaced while
    // verify() ran, the old code no longer opens the account.
    if (!select.step() || select.textAt(0) != claim.stored) {
        return refuse(WebLibStatus::kAuthRefused, kRefused);
    }
    // Ends the read before the same row is updated.
    select.reset();
    if (!verdict.rehashed.empty()) {
        sqlite::SqliteStatement rehash(m_db.connection(),
                                       "UPDATE account SET code_salt = '', code_hash = ? WHERE user_id = ?");
        rehash.bind(1, verdict.rehashed).bind(2, claim.userId).run();
    }
    if (m_verified) {
        m_verified->remember(claim.userId, claim.code);
    }
    // Asked after the code has proved right, so a caller without a valid account does not learn
    // that the library is taken.
    if (!claim.owner.empty() && claim.owner != claim.userId) {
        return refuse(WebLibStatus::kAuthRefused, "the library belongs to another account");
    }
    // The owner was looked up before the slow check, and another account may have bound the
    // library since. The insert then changes nothing, and reading the row back shows who holds it.
    if (!claim.libraryId.empty() && claim.owner.empty()) {
        sqlite::SqliteStatement insert(m_db.connection(),
                                       "INSERT OR IGNORE INTO library(library_id, user_id) VALUES(?, ?)");
        insert.bind(1, claim.libraryId).bind(2, claim.userId).run();
        sqlite::SqliteStatement bound(m_db.connection(), "SELECT user_id FROM library WHERE library_id = ?");
        bound.bind(1, claim.libraryId);
        if (!bound.step() || bound.textAt(0) != claim.userId) {
            return refuse(WebLibStatus::kAuthRefused, "the library belongs to another account");
        }
    }
    Auth auth;
    auth.ok = true;
    auth.userId = claim.userId;
    auth.libraryId = claim.libraryId;
    return auth;
}

} // namespace weblibd
