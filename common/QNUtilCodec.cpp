/*
 * Converts between bytes and hexadecimal, Base64 and form-encoded text. The Base64 calls and the
 * hexadecimal decoder run a Crypto++ filter chain, while the other codecs walk the input byte by
 * byte. Decoders don't report bad input: they skip it or copy it through, so a caller that needs
 * strict input has to check it beforehand.
 */
#include "common/QNUtilCodec.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

namespace QNUtil {

std::string base16enc(const QNBytes& data, bool upperCase)
{
    // Written out: every row a synchronisation merges names two files this way, and a filter
    // chain per call costs more than the digits.
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const auto byte : data) {
        // High half first: 0x4F gives 4, then f.
        out.push_back(digits[static_cast<unsigned char>(byte) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(byte) & 0x0F]);
    }
    return out;
}

std::string base16enc(std::string_view data, bool upperCase)
{
    return base16enc(toBytes(data), upperCase);
}

QNBytes base16dec(std::string_view text)
{
    // The decoder skips characters outside its alphabet; the length rule is the text's.
    std::string decoded;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size(), true,
                           new CryptoPP::HexDecoder(new CryptoPP::StringSink(decoded)));
    // The size comes from the text, not from what was decoded: 4G1Z loses G and Z and yields 0x41
    // 0x00.
    QNBytes out(text.size() / 2, 0);
    std::copy_n(decoded.begin(), std::min(decoded.size(), out.size()), out.begin());
    return out;
}

std::string base64enc(const QNBytes& data, bool lineBreaks)
{
    std::string out;
    // Passing true pumps all input inside the constructor, so out is complete when the statement
    // ends; the chain owns and deletes the filters made with new.
    CryptoPP::ArraySource(data.data(), data.size(), true,
                          new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), lineBreaks, 72));
    return out;
}

QNBytes base64dec(std::string_view text)
{
    std::string decoded;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size(), true,
                           new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    return QNBytes(decoded.begin(), decoded.end());
}

std::string urlEnc(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // As unsigned char, bytes from 0x80 up keep c >> 4 within 0-15; 0xC3 becomes %C3.
    for (unsigned char c : text) {
        if (c == ' ') {
            out += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
                   c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0f];
        }
    }
    return out;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string urlDec(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            // %41 gives 4 * 16 + 1 = 65, the letter A. The loop's own ++i passes the percent sign,
            // so 2 more covers the digits. A cut-off %4 or a %zz fails the test above and is
            // copied as it stands.
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QNBytes toBytes(std::string_view text)
{
    return QNBytes(text.begin(), text.end());
}

std::string toString(const QNBytes& data)
{
    return std::string(data.begin(), data.end());
}

} // namespace QNUtil
