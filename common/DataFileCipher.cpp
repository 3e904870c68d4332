/*
 * Seals a text into a self-contained byte block and opens it again, in memory or through a file.
 * The constructor derives the key once and the other methods only read it. Both directions must
 * feed the filter alike: the magic first as authenticated data, then the content. The file methods
 * are thin wrappers that leave the layout to encipher and decipher.
 */
#include "common/DataFileCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/QNException.h"

namespace {
constexpr std::uint8_t kMagic[] = {'V', 'L', 'D', 'A', 'T', 'A', 0x01, 0x00};
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 8 + 12 = 20 bytes before the ciphertext. GCM keeps the length of the text, so 100 bytes of plain
// text make a file of 20 + 100 + 16 = 136 bytes.
constexpr std::size_t kHeaderSize = sizeof kMagic + kNonceSize;
// Ties the key to this use, so that the library ID keys nothing else the same way.
constexpr char kProductLabel[] = "Vellum Desktop content data file v1";
} // namespace

DataFileCipher::DataFileCipher(std::string_view libraryId) : m_key(32)
{
    CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
    // There is no salt, so the same library ID gives the same key on every computer. The label's
    // closing NUL is left out by the - 1; any change to the label or its length gives another key,
    // and existing files no longer open.
    hkdf.DeriveKey(m_key.data(), m_key.size(), reinterpret_cast<const CryptoPP::byte*>(libraryId.data()),
                   libraryId.size(), nullptr, 0, reinterpret_cast<const CryptoPP::byte*>(kProductLabel),
                   sizeof kProductLabel - 1);
}

QNBytes DataFileCipher::encipher(std::string_view plain) const
{
    QNBytes file(kMagic, kMagic + sizeof kMagic);
    file.resize(kHeaderSize);
    // The nonce is generated straight into its place behind the magic. It must be new for each
    // file, since GCM loses its protection when a nonce repeats under one key.
    CryptoPP::AutoSeededRandomPool().GenerateBlock(file.data() + sizeof kMagic, kNonceSize);

    CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
    gcm.SetKeyWithIV(m_key.data(), m_key.size(), file.data() + sizeof kMagic, kNonceSize);
    std::string sealed;
    // The filter owns the sink and deletes it. With false the authenticated data is not copied to
    // the output, so `sealed` receives only ciphertext and tag.
    CryptoPP::AuthenticatedEncryptionFilter filter(gcm, new CryptoPP::StringSink(sealed), false, kTagSize);
    // GCM takes the authenticated data before the content, so this channel is ended before the
    // other begins.
    filter.ChannelPut(CryptoPP::AAD_CHANNEL, kMagic, sizeof kMagic);
    filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
    filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    file.insert(file.end(), sealed.begin(), sealed.end());
    return file;
}

std::optional<std::string> DataFileCipher::decipher(const QNBytes& file) const
{
    // The lower bound, 36 bytes, comes first: it keeps memcmp and the nonce within the buffer and
    // the subtraction below from wrapping.
    if (file.size() < kHeaderSize + kTagSize || file.size() > kMaxFileSize ||
        std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    try {
        CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
        gcm.SetKeyWithIV(m_key.data(), m_key.size(), file.data() + sizeof kMagic, kNonceSize);
        std::string plain;
        CryptoPP::AuthenticatedDecryptionFilter filter(
            gcm, new CryptoPP::StringSink(plain), CryptoPP::AuthenticatedDecryptionFilter::DEFAULT_FLAGS, kTagSize);
        filter.ChannelPut(CryptoPP::AAD_CHANNEL, kMagic, sizeof kMagic);
        filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
        filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, file.data() + kHeaderSize, file.size() - kHeaderSize);
        // The tag is checked here; with the default flags a mismatch throws, so `plain` is not
        // returned before it is verified.
        filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
        if (!filter.GetLastResult()) {
            return std::nullopt;
        }
        return plain;
    } catch (const CryptoPP::Exception&) {
        // HashVerificationFailed: another library's file, or an altered one.
        return std::nullopt;
    }
}

std::optional<std::string> DataFileCipher::decipherFile(const std::string& path) const
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    // The stream was opened at its end, so the position is the size, and the limit is applied
    // before the buffer is allocated.
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) {
        return std::nullopt;
    }
    QNBytes file(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), size)) {
        return std::nullopt;
    }
    return decipher(file);
}

void DataFileCipher::encipherToFile(std::string_view plain, const std::string& path) const
{
    QNBytes file = encipher(plain);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush brings a failure of the buffered write to light here, where it can still be
    // thrown; the stream's destructor would swallow it.
    if (!out || !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size())) ||
        !out.flush()) {
        throw QNException(QNExceptionName::kOSError, errno, "cannot write " + path + ": " + std::strerror(errno));
    }
}
