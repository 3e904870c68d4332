/*
 * Turns text values into authenticated hexadecimal text and back. Both directions obtain the key
 * through key(), which decodes it at first use and keeps the result, and each then keeps one keyed
 * GCM object for the life of the instance. Encrypt() throws without a usable key, whereas
 * Decrypt() answers with an absent value. The configured key text is shared by all threads behind
 * a mutex; the rest of the state belongs to the instance or, for the random pool, to the thread.
 */
#include "database/VellumDBCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/osrng.h>

#include <mutex>

#include "common/CustomFile.h"
#include "common/FileStamp.h"
#include "common/QNException.h"
#include "common/QNUtilCodec.h"

namespace {

// Strict base16: an even number of hexadecimal digits and nothing else.
std::optional<QNBytes> decodeHex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    QNBytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = QNUtil::hexDigitValue(text[2 * i]);
        const int low = QNUtil::hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits make one byte: "4f" gives 4 * 16 + 15 = 79.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// The configured key text, read from the custom file again only when that file changed (a
// distribution's file does not, but its key must not be read once per stored value).
std::string configuredKeyText()
{
    static std::mutex mutex;
    static std::optional<std::pair<std::string, std::optional<FileStamp>>> readFrom;
    static std::string keyText;

    const std::string path = CustomFile::GetPath();
    // The stamp is taken before the key is read. If the file changes in between, the remembered
    // stamp is the older one and the next call reads again.
    const auto stamp = FileStamp::Of(path);
    const std::lock_guard lock(mutex);
    if (!readFrom || readFrom->first != path || readFrom->second != stamp) {
        keyText = CustomFile::GetAtRestKey();
        // Recorded after the read, so a read that throws is tried again by the next call.
        readFrom = std::make_pair(path, stamp);
    }
    return keyText;
}

} // namespace

struct VellumDBCipher::Encryptor {
    CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
};

struct VellumDBCipher::Decryptor {
    CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
};

VellumDBCipher::VellumDBCipher() = default;

VellumDBCipher::VellumDBCipher(std::string base16Key) : m_keyText(std::move(base16Key)), m_keyLoaded(true)
{ }

VellumDBCipher::~VellumDBCipher() = default;

const std::optional<QNBytes>& VellumDBCipher::key()
{
    if (!m_keyParsed) {
        if (!m_keyLoaded)
            m_keyText = configuredKeyText();
        m_keyLoaded = true;
        // Marked before decoding, so an unusable key is examined once and m_key stays empty. It
        // never changes afterwards, which lets the keyed GCM objects be reused.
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
    // The layout is nonce, ciphertext, tag. A 5-byte value takes 12 + 5 + 16 = 33 bytes, with the
    // tag at offset 17, and is stored as 66 digits. An empty value still gives 56 digits, so it
    // differs from an absent one.
    out.resize(kNonceSize + value->size() + kTagSize);
    if (!m_encryptor) {
        m_encryptor = std::make_unique<Encryptor>();
        m_encryptor->gcm.SetKeyWithIV(k->data(), k->size(), out.data(), kNonceSize);
    }
    // EncryptAndAuthenticate starts over with this value's own nonce.
    m_encryptor->gcm.EncryptAndAuthenticate(out.data() + kNonceSize, out.data() + kNonceSize + value->size(), kTagSize,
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

    // The length check above keeps this unsigned subtraction from wrapping; exactly 28 bytes
    // leaves 0, an empty value.
    const std::size_t size = bytes->size() - kNonceSize - kTagSize;
    std::string plain(size, '\0');
    try {
        if (!m_decryptor) {
            m_decryptor = std::make_unique<Decryptor>();
            m_decryptor->gcm.SetKeyWithIV(k->data(), k->size(), bytes->data(), kNonceSize);
        }
        // DecryptAndVerify starts over with the value's own nonce.
        const bool good = m_decryptor->gcm.DecryptAndVerify(reinterpret_cast<CryptoPP::byte*>(plain.data()),
                                                            bytes->data() + kNonceSize + size, kTagSize, bytes->data(),
                                                            kNonceSize, nullptr, 0, bytes->data() + kNonceSize, size);
        // On a tag mismatch the buffer may already hold decrypted bytes, so it is dropped and not
        // returned.
        if (!good)
            return std::nullopt;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
    return plain;
}
