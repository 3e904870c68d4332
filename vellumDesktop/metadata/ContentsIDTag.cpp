/*
 * Converts a contents ID into a fixed-length tag and back, with the file identifier as key
 * material. encode packs the ID into a zero-padded block, computes the IV from that block,
 * enciphers the block and writes both as Base64. decode reverses this and computes the IV again
 * from the recovered block, so one value serves as both IV and integrity check. Both directions
 * must therefore derive the same keys and agree on every byte of the block, padding included.
 */
#include "metadata/ContentsIDTag.h"

#include <algorithm>
#include <array>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include "common/QNBundle.h"
#include "common/QNException.h"

namespace {
constexpr std::size_t kIVLength = 8;
constexpr std::size_t kPlainLength = 1 + ContentsIDTag::kMaxBodyLength;
// 36 is a multiple of three, so the Base64 text comes out without padding characters.
constexpr std::size_t kRawLength = kIVLength + kPlainLength; // 36 bytes = 48 Base64 characters
constexpr std::uint8_t kHexFlag = 0x80;
constexpr std::uint8_t kLengthMask = 0x1f;

using Plain = std::array<CryptoPP::byte, kPlainLength>;
using Key = std::array<CryptoPP::byte, 32>;

struct Keys {
    Key cipher{};
    Key mac{};
};

// The same identifier gives two unrelated keys because each derivation uses its own info string.
// Changing the salt or either string would make tags already written undecodable.
Keys deriveKeys(const std::string& fileID)
{
    static const std::string salt = "qnns:cid";
    Keys keys;
    CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
    const auto derive = [&](Key& key, const char* info) {
        hkdf.DeriveKey(key.data(), key.size(), reinterpret_cast<const CryptoPP::byte*>(fileID.data()), fileID.size(),
                       reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(),
                       reinterpret_cast<const CryptoPP::byte*>(info), std::char_traits<char>::length(info));
    };
    derive(keys.cipher, "contents-id cipher");
    derive(keys.mac, "contents-id check");
    return keys;
}

// The IV depends only on the key and the whole plaintext block, so the same ID and file give the
// same tag each time. The first 8 of the digest's 32 bytes are kept.
std::array<CryptoPP::byte, kIVLength> syntheticIV(const Keys& keys, const Plain& plain)
{
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(keys.mac.data(), keys.mac.size());
    std::array<CryptoPP::byte, CryptoPP::SHA256::DIGESTSIZE> digest{};
    hmac.CalculateDigest(digest.data(), plain.data(), plain.size());
    std::array<CryptoPP::byte, kIVLength> iv{};
    std::copy_n(digest.begin(), kIVLength, iv.begin());
    return iv;
}

// AES-CTR is its own inverse.
void applyCipher(const Keys& keys, const std::array<CryptoPP::byte, kIVLength>& iv, CryptoPP::byte* data,
                 std::size_t size)
{
    // The IV fills the upper 8 bytes of the 16-byte counter block. The lower 8 start at zero and
    // count the cipher blocks, of which 28 bytes need two.
    std::array<CryptoPP::byte, CryptoPP::AES::BLOCKSIZE> counter{};
    std::copy(iv.begin(), iv.end(), counter.begin());
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr(keys.cipher.data(), keys.cipher.size(), counter.data());
    ctr.ProcessData(data, data, size);
}

bool isLowerHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Two digits go into one byte, so the count must be even: 32 digits become 16 bytes, and 54 fill
// all 27. Uppercase digits do not qualify, because decode writes lowercase and would return a
// different text.
bool packsAsHex(const std::string& id)
{
    return !id.empty() && id.size() % 2 == 0 && id.size() / 2 <= ContentsIDTag::kMaxBodyLength && isLowerHex(id);
}

[[noreturn]] void notDecodable(const std::string& why)
{
    const auto bundle = QNBundle::mainBundle();
    const std::string reason =
        bundle ? bundle->localizedString("VLErrContentFormat", std::nullopt) : std::string("VLErrContentFormat");
    throw QNException(QNExceptionName::kDesktop, 0, reason, {{"detail", "contents-ID tag: " + why}});
}
} // namespace

bool ContentsIDTag::fits(const std::string& contentsID)
{
    return !contentsID.empty() && (contentsID.size() <= kMaxBodyLength || packsAsHex(contentsID));
}

std::string ContentsIDTag::encode(const std::string& contentsID, const std::string& fileID)
{
    if (!fits(contentsID)) {
        throw QNException(QNExceptionName::kInvalidParam, 0,
                          "contents ID must be 1 to 27 bytes (or up to 54 lowercase hexadecimal digits): '" +
                              contentsID + "'");
    }
    if (fileID.empty()) {
        throw QNException(QNExceptionName::kInvalidParam, 0, "the file has no identifier to key the contents-ID tag");
    }
    Plain plain{};
    // Packing is preferred even where the plain text would fit: "ab12" becomes two bytes under
    // header 0x82, while "xy" is stored as it is under header 0x02.
    if (packsAsHex(contentsID)) {
        std::string packed;
        CryptoPP::StringSource(contentsID, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(packed)));
        plain[0] = static_cast<CryptoPP::byte>(kHexFlag | packed.size());
        std::copy(packed.begin(), packed.end(), plain.begin() + 1);
    } else {
        plain[0] = static_cast<CryptoPP::byte>(contentsID.size());
        std::copy(contentsID.begin(), contentsID.end(), plain.begin() + 1);
    }
    const Keys keys = deriveKeys(fileID);
    const auto iv = syntheticIV(keys, plain);
    std::array<CryptoPP::byte, kRawLength> raw{};
    std::copy(iv.begin(), iv.end(), raw.begin());
    std::copy(plain.begin(), plain.end(), raw.begin() + kIVLength);
    // The IV stays in clear, since decode needs it before it can decipher the rest.
    applyCipher(keys, iv, raw.data() + kIVLength, kPlainLength);

    std::string tag;
    CryptoPP::ArraySource(raw.data(), raw.size(), true,
                          new CryptoPP::Base64URLEncoder(new CryptoPP::StringSink(tag), false));
    return tag;
}

std::string ContentsIDTag::decode(const std::string& tag, const std::string& fileID)
{
    const bool alphabet = std::all_of(tag.begin(), tag.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    // The Base64 decoder skips characters it does not know, so they have to be refused before it
    // runs.
    if (tag.size() != kTagLength || !alphabet) {
        notDecodable("not 48 URL-safe Base64 characters");
    }
    if (fileID.empty()) {
        notDecodable("the file has no identifier");
    }
    std::string raw;
    CryptoPP::StringSource(tag, true, new CryptoPP::Base64URLDecoder(new CryptoPP::StringSink(raw)));
    if (raw.size() != kRawLength) {
        notDecodable("wrong length");
    }
    const Keys keys = deriveKeys(fileID);
    std::array<CryptoPP::byte, kIVLength> iv{};
    std::copy_n(raw.begin(), kIVLength, iv.begin());
    Plain plain{};
    std::copy(raw.begin() + kIVLength, raw.end(), plain.begin());
    applyCipher(keys, iv, plain.data(), plain.size());
    const auto expected = syntheticIV(keys, plain);
    // Another file identifier gives other keys, hence another block and another IV, so a copied
    // tag fails here just as an altered one does.
    if (!CryptoPP::VerifyBufsEqual(expected.data(), iv.data(), kIVLength)) {
        notDecodable("integrity check failed (altered, or made for another file)");
    }
    const std::size_t length = plain[0] & kLengthMask;
    const bool hex = (plain[0] & kHexFlag) != 0;
    // encode leaves header bits 5 and 6 (0x60) clear and pads with zeros, so other values are
    // refused. The length is tested first, which keeps the padding scan inside the block: at 27 it
    // starts at the end and examines nothing.
    if (length == 0 || length > kMaxBodyLength || (plain[0] & 0x60) != 0 ||
        std::any_of(plain.begin() + 1 + length, plain.end(), [](CryptoPP::byte b) { return b != 0; })) {
        notDecodable("malformed content");
    }
    const std::string body(plain.begin() + 1, plain.begin() + 1 + length);
    if (!hex) {
        return body;
    }
    std::string text;
    // The last argument selects lowercase digits, the only form that encode packs.
    CryptoPP::StringSource(body, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(text), false));
    return text;
}
