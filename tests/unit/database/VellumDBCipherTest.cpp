/*
 * Checks a cipher that stores optional strings as lowercase hex of nonce, ciphertext and tag.
 * Values go through a round trip first; then come damaged text, keys that cannot be used, a key
 * read from a property list under the bundle directory, and fixed samples that must keep opening.
 * The two directions fail differently: with an unusable key Encrypt throws, while Decrypt gives
 * nullopt for what it cannot open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDBCipher.h"

namespace {

// 64 hex digits make 32 bytes, the key length of AES-256.
const std::string kKey(64, 'a');
const std::string kOtherKey(64, 'b');

TEST(VellumDBCipher, RoundTripsValuesAndNeverRepeatsAStoredForm)
{
    VellumDBCipher cipher(kKey);
    using namespace std::string_literals;
    // The s suffix keeps the literal's length, so the last value is three bytes with a NUL in the
    // middle; a plain literal would end at the NUL.
    for (const std::string& value :
         {""s, "2012-05-01 13:45:00"s, "user@example.com"s, "\xE6\x97\xA5\xE6\x9C\xAC"s, "a\0b"s}) {
        const auto first = cipher.Encrypt(value);
        const auto second = cipher.Encrypt(value);
        ASSERT_TRUE(first && second);
        EXPECT_NE(*first, *second) << "a fresh nonce per value";
        EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9a-f]+")));
        // 12 nonce bytes and 16 tag bytes are added and each byte takes two digits: the empty
        // string gives 56 digits, the three-byte value 62.
        EXPECT_EQ(first->size(), 2 * (12 + value.size() + 16));
        EXPECT_EQ(cipher.Decrypt(first), value);
    }
    EXPECT_EQ(cipher.Encrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(cipher.Decrypt(std::nullopt), std::nullopt);
}

TEST(VellumDBCipher, StoredTextThatDoesNotDecipherReadsAsAbsent)
{
    VellumDBCipher cipher(kKey);
    const std::string good = *cipher.Encrypt(std::string("secret"));
    std::string flipped = good;
    // The nonce takes digits 0 to 23 and the six bytes of the value digits 24 to 35, so index 30
    // alters ciphertext. Swapping in 0 or 1 always changes the digit and keeps the text valid hex.
    flipped[30] = flipped[30] == '0' ? '1' : '0';

    // Each case breaks the stored form in one way. For example, 40 digits are 20 bytes, fewer than
    // the 28 that nonce and tag need.
    const struct {
        const char* name;
        std::string stored;
    } cases[] = {
        {"plain text written by something else", "2012-05-01 13:45:00"},
        {"odd number of digits", good.substr(1)},
        {"shorter than nonce and tag", good.substr(0, 40)},
        {"altered ciphertext", flipped},
        {"truncated tag", good.substr(0, good.size() - 2)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cipher.Decrypt(c.stored), std::nullopt) << c.name;
        // One instance reads many rows: a bad one leaves the next good one readable.
        EXPECT_EQ(cipher.Decrypt(good), std::string("secret")) << "after " << c.name;
    }

    VellumDBCipher other(kOtherKey);
    EXPECT_EQ(other.Decrypt(good), std::nullopt) << "another distribution's key";
}

TEST(VellumDBCipher, UnusableKeyRefusesToStoreButReadsNothing)
{
    // In turn: no key, 31 bytes, and the right length with a character that is not hex.
    for (const std::string& key : {std::string(), std::string(62, 'a'), std::string(63, 'a') + "g"}) {
        VellumDBCipher cipher(key);
        EXPECT_DB_EXCEPTION(cipher.Encrypt(std::string("x")), 0, std::nullopt);
        // 80 hex digits make 40 bytes, enough for nonce and tag, so neither length nor digits
        // explain the refusal.
        EXPECT_EQ(cipher.Decrypt(std::string(80, 'a')), std::nullopt);
    }
}

TEST(VellumDBCipher, KeyComesFromTheCustomFileWithABuiltInDefault)
{
    ScopedTempDir dir;
    ScopedEnv bundle("VELLUM_BUNDLE", dir.path());
    // The bundle directory is still empty here, so the built-in key is used.
    const auto byDefault = VellumDBCipher().Encrypt(std::string("lid"));
    EXPECT_EQ(VellumDBCipher().Decrypt(byDefault), "lid");

    std::filesystem::create_directories(dir.path() + "/Resources");
    std::ofstream(dir.path() + "/Resources/custom.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AtRestKey</key><string>"
        << kOtherKey << "</string></dict></plist>\n";
    // A cipher constructed after the file appears takes its key from it, which the next line
    // proves by opening the value with that key passed directly.
    const auto byDistribution = VellumDBCipher().Encrypt(std::string("lid"));
    EXPECT_EQ(VellumDBCipher(kOtherKey).Decrypt(byDistribution), "lid");
    EXPECT_EQ(VellumDBCipher().Decrypt(byDefault), std::nullopt) << "another key now";
}

// Values already stored in users' libraries, their cloud copies and identity databases must keep
// opening: these were written in the released form (nonce, ciphertext and tag in lowercase
// base16, AES-256-GCM), under a fixed key and under the built-in at-rest key.
TEST(VellumDBCipher, ValuesStoredInTheReleasedFormOpen)
{
    const struct {
        const char* name;
        std::optional<std::string> key; // the built-in default when absent
        const char* stored;
        const char* value;
    } cases[] = {
        {"a user ID under a fixed key", kKey, "000102030405060708090a0befabb586d9bdeeab95b34e79c5441372a9c0fac45d49",
         "user-1"},
        {"an empty value under a fixed key", kKey, "0c0d0e0f1011121314151617018fc1afac2754b271297cfa6e80c4e7", ""},
        {"a date under the built-in key", std::nullopt,
         "18191a1b1c1d1e1f202122231beb1ab6913c070227f5999bd1939028e5ff35b8df7e07796b5f1921128009bfa5d5da",
         "2012-05-01 13:45:00"},
    };
    ScopedTempDir dir;
    ScopedEnv bundle("VELLUM_BUNDLE", dir.path()); // no custom file: the built-in key
    for (const auto& c : cases) {
        // An absent key has to select the default constructor; passing an empty string would give
        // an unusable key instead.
        auto cipher = c.key ? std::make_unique<VellumDBCipher>(*c.key) : std::make_unique<VellumDBCipher>();
        EXPECT_EQ(cipher->Decrypt(std::string(c.stored)), std::string(c.value)) << c.name;
    }
}

} // namespace
