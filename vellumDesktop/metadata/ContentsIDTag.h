#pragma once
#include <cstddef>
#include <string>

// The contents-ID tag of a content file's XMP packet ("<qnns:cid>" + 48 characters).
//
// The tag binds a contents ID to one file: the ID is enciphered under keys derived (HKDF-SHA256)
// from the file identifier and carries a 64-bit integrity check, so a tag copied into another
// file, altered, or cut short never decodes to a contents ID. Layout before encoding: an 8-byte
// synthetic IV (HMAC-SHA256 of the plaintext, truncated) followed by the 28-byte plaintext
// enciphered with AES-256-CTR under that IV; the plaintext is one header byte (bit 7: the ID is
// lowercase hexadecimal packed two digits a byte; bits 0-4: body length) and the body padded
// with zeros to 27 bytes. The 36 bytes are written as 48 characters of URL-safe Base64.
//
// Note that the key material is the file identifier itself, which the file carries in clear: the
// tag proves integrity and binding, not secrecy. Stateless; safe from any thread.
class ContentsIDTag final {
public:
    static constexpr std::size_t kTagLength = 48;
    // A contents ID holds at most this many bytes, or twice as many lowercase hexadecimal digits.
    static constexpr std::size_t kMaxBodyLength = 27;

    // The 48-character tag of the contents ID for the file identifier (lowercase base16 text).
    // Raises QNException "QNInvalidParam" when the ID is empty or too long or the file
    // identifier is empty.
    static std::string encode(const std::string& contentsID, const std::string& fileID);
    // The contents ID the tag holds. Raises QNException "VellumDesktopException" (reason: the
    // localized "VLErrContentFormat") when the tag does not decode for this file identifier.
    static std::string decode(const std::string& tag, const std::string& fileID);
    // Whether encode accepts the contents ID.
    static bool fits(const std::string& contentsID);
};
