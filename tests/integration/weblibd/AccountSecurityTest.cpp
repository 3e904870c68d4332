// How the server keeps access codes: a slow Argon2id hash, and a limit on failed attempts per
// account and per client address.
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/weblibd/AccessCodeHash.h"
#include "tools/weblibd/AuthThrottle.h"
#include "common/QNUtilCodec.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {

class AccountSecurityTest : public WebLibFixture {
protected:
    std::pair<std::string, std::string> storedCode(const std::string& userId)
    {
        auto lock = server().database().lock();
        sqlite::SqliteStatement select(server().database().connection(),
                                       "SELECT code_salt, code_hash FROM account WHERE user_id = ?");
        select.bind(1, userId);
        EXPECT_TRUE(select.step()) << userId;
        return {select.textAt(0), select.textAt(1)};
    }
    std::string labelStatus(const std::string& user, const std::string& code)
    {
        return post("GetLabel", "UserID=" + user + "&AccessCode=" + code + "&LibraryID=lib-" + user)
            .one("/GetLabel/Status");
    }
};

TEST_P(AccountSecurityTest, AccessCodesAreKeptAsArgon2idHashes)
{
    const auto [salt, hash] = storedCode("alice");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(kAliceCode), std::string::npos);
    EXPECT_TRUE(weblibd::AccessCodeHash::verify(hash, kAliceCode));
    EXPECT_FALSE(weblibd::AccessCodeHash::verify(hash, kBobCode));
    EXPECT_NE(storedCode("bob").second, hash);
    EXPECT_NE(weblibd::AccessCodeHash::make(kAliceCode), hash) << "each hash has its own salt";
}

TEST_P(AccountSecurityTest, AnOlderSaltedHmacIsStillAcceptedAndRehashed)
{
    // An account as an earlier version stored it: base16 salt and HMAC-SHA256 of the code.
    const std::string salt = "00112233445566778899aabbccddeeff";
    const QNBytes key = QNUtil::base16dec(salt);
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(key.data(), key.size());
    QNBytes digest(CryptoPP::SHA256::DIGESTSIZE);
    const std::string code = "carol-code-3";
    hmac.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(code.data()), code.size());
    {
        auto lock = server().database().lock();
        sqlite::SqliteStatement insert(
            server().database().connection(),
            "INSERT INTO account(user_id, code_salt, code_hash, created) VALUES('carol', ?, ?, 0)");
        insert.bind(1, salt).bind(2, QNUtil::base16enc(digest)).run();
    }
    EXPECT_EQ(labelStatus("carol", "wrong-code-9"), "20020");
    EXPECT_EQ(storedCode("carol").second, QNUtil::base16enc(digest)) << "a wrong code changes nothing";
    EXPECT_EQ(labelStatus("carol", code), "12000");
    EXPECT_EQ(storedCode("carol").second.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(labelStatus("carol", code), "12000");
}

TEST_P(AccountSecurityTest, FailedAttemptsAreLimitedPerAccount)
{
    const weblibd::AuthThrottle::Limits limits;
    for (int i = 0; i < limits.perAccount; ++i)
        ASSERT_EQ(labelStatus("alice", "guess-" + std::to_string(1000 + i)), "20020");
    EXPECT_EQ(labelStatus("alice", kAliceCode), "20020") << "even the right code waits";
    EXPECT_EQ(post("GetAwsInfo", alice()).one("/GetAwsInfo/Status"), "50010");
    EXPECT_EQ(labelStatus("bob", kBobCode), "12000") << "other accounts go on";

    m_clock->advance(limits.windowSeconds);
    EXPECT_EQ(labelStatus("alice", kAliceCode), "12000");
}

TEST_P(AccountSecurityTest, FailedAttemptsFromOneAddressDelayButDoNotLockOut)
{
    const weblibd::AuthThrottle::Limits limits;
    // Guessing across many user IDs from one address, which other people share.
    for (int i = 0; i < limits.perAddress; ++i)
        ASSERT_EQ(labelStatus("user" + std::to_string(i), "guess-1234"), "20020");
    EXPECT_EQ(labelStatus("alice", kAliceCode), "12000") << "the right code gets in, late";
    EXPECT_EQ(labelStatus("bob", "guess-1234"), "20020");
    EXPECT_EQ(labelStatus("bob", kBobCode), "12000");
}

TEST_P(AccountSecurityTest, AttemptsCheckedAtOnceStayWithinTheAccountLimit)
{
    const weblibd::AuthThrottle::Limits limits;
    std::vector<std::thread> guesses;
    std::mutex mutex;
    std::vector<std::string> descriptions;
    for (int i = 0; i < 2 * limits.perAccount; ++i) {
        guesses.emplace_back([&, i] {
            const CurlClient::Result result = m_client.post(
                url("/Vellum/GetLabel"), "UserID=alice&AccessCode=guess-" + std::to_string(2000 + i) + "&LibraryID=a");
            std::lock_guard lock(mutex);
            descriptions.push_back(XmlDoc(result.body).one("/GetLabel/StatusDescription"));
        });
    }
    for (std::thread& guess : guesses)
        guess.join();
    EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), "access refused"), limits.perAccount)
        << "only the limit's worth of codes was checked";
    EXPECT_EQ(labelStatus("alice", kAliceCode), "20020");
}

TEST(AuthThrottleTest, KeepsItsMemoryBoundedAndGrowsTheAddressDelay)
{
    weblibd::AuthThrottle::Limits limits{1, 1, 60, std::chrono::milliseconds(100), std::chrono::milliseconds(1000)};
    weblibd::AuthThrottle throttle(limits);
    for (std::size_t i = 0; i < weblibd::AuthThrottle::kMaxEntries + 10; ++i)
        throttle.failed("", "10.0." + std::to_string(i), 100);
    const std::string last = "10.0." + std::to_string(weblibd::AuthThrottle::kMaxEntries + 9);
    EXPECT_EQ(throttle.addressDelay(last, 100), std::chrono::milliseconds(100));
    EXPECT_EQ(throttle.addressDelay("10.0.5", 160), std::chrono::milliseconds(0)) << "windows end";
    EXPECT_EQ(throttle.addressDelay("", 100), std::chrono::milliseconds(0)) << "an unknown address is never counted";

    std::vector<long> delays;
    for (int i = 0; i < 6; ++i) {
        throttle.failed("alice", "10.1.1.1", 200);
        delays.push_back(static_cast<long>(throttle.addressDelay("10.1.1.1", 200).count()));
    }
    EXPECT_EQ(delays, (std::vector<long>{100, 200, 400, 800, 1000, 1000}));
    EXPECT_TRUE(throttle.accountBlocked("alice", 200));
    throttle.forgive("alice", "10.1.1.1", 200);
    EXPECT_EQ(throttle.addressDelay("10.1.1.1", 200), std::chrono::milliseconds(1000));
}

WEBLIBD_OVER_HTTP_AND_HTTPS(AccountSecurityTest);
} // namespace
