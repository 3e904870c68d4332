#include "VellumDBCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/osrng.h>

#include "CustomFile.h"
#include "QNException.h"
#include "QNUtilCodec.h"

namespace {

// Strict base16: an even number of hexadecimal digits and nothing else.
std::optional<QNBytes> decodeHex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return std::nullopt;
    }
    return QNUtil::base16dec(text);
}

} // namespace

const std::optional<QNBytes>& VellumDBCipher::key()
{
    if (!m_keyParsed) {
        if (!m_keyLoaded)
            m_keyText = CustomFile::GetAtRestKey();
        m_keyLoaded = true;
        m_keyParsed = true;
        auto bytes = decodeHex(m_keyText);
        if (bytes && bytes->size() == kKeySize)
            m_key = std::move(bytes);
    }
    return m_key;
}

QNBytes VellumDBCipher::RandomBytes(std::size_t n)
{
    // The pool is not safe for concurrent use, so every thread keeps its own.
    thread_local CryptoPP::AutoSeededRandomPool pool;
    QNBytes bytes(n);
    if (n > 0)
        pool.GenerateBlock(bytes.data(), bytes.size());
    return bytes;
}

std::optional<std::string> VellumDBCipher::Encrypt(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    const auto& k = key();
    if (!k)
        throw QNException(QNExceptionName::kDataBase, 0, "The at-rest key is not 64 hexadecimal digits.");

    QNBytes out = RandomBytes(kNonceSize);
    out.resize(kNonceSize + value->size() + kTagSize);
    CryptoPP::GCM<CryptoPP::AES>::Encryption enc;
    enc.SetKeyWithIV(k->data(), k->size(), out.data(), kNonceSize);
    enc.EncryptAndAuthenticate(out.data() + kNonceSize, out.data() + kNonceSize + value->size(), kTagSize,
                               out.data(), kNonceSize, nullptr, 0,
                               reinterpret_cast<const CryptoPP::byte*>(value->data()), value->size());
    return QNUtil::base16enc(out);
}

std::optional<std::string> VellumDBCipher::Decrypt(const std::optional<std::string>& stored)
{
    if (!stored)
        return std::nullopt;
    const auto& k = key();
    const auto bytes = decodeHex(*stored);
    if (!k || !bytes || bytes->size() < kNonceSize + kTagSize)
        return std::nullopt;

    const std::size_t size = bytes->size() - kNonceSize - kTagSize;
    std::string plain(size, '\0');
    try {
        CryptoPP::GCM<CryptoPP::AES>::Decryption dec;
        dec.SetKeyWithIV(k->data(), k->size(), bytes->data(), kNonceSize);
        const bool good = dec.DecryptAndVerify(reinterpret_cast<CryptoPP::byte*>(plain.data()),
                                               bytes->data() + kNonceSize + size, kTagSize, bytes->data(), kNonceSize,
                                               nullptr, 0, bytes->data() + kNonceSize, size);
        if (!good)
            return std::nullopt;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
    return plain;
}
