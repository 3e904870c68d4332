#pragma once
#include <string_view>

namespace weblibd {

// Checks on values that reach the database from requests and admin commands.
namespace Validation {
// 1..maxLength characters of A-Z a-z 0-9 "." "_" "-": user IDs, library IDs, download IDs,
// label IDs. These travel unescaped in request bodies, so nothing else may appear.
bool isIdentifier(std::string_view text, std::size_t maxLength = 128);
// A contents ID: a publication's own identifier, read from its file, so it may hold spaces, "@"
// and letters beyond ASCII. 1..255 bytes of valid UTF-8 without control characters, and none of
// "&" "=" "%" "+" (they would change the unescaped request body) or "/" (a storage name level).
bool isContentsId(std::string_view text);
// A user ID: an identifier that may also hold "@" (an e-mail address as account name), which
// needs no escaping in a request body either.
bool isUserId(std::string_view text);
// A free text of at most maxLength bytes (titles, names, addresses).
bool isFreeText(std::string_view text, std::size_t maxLength = 4096);
// Decimal digits only, 1..18 of them.
bool isNumber(std::string_view text);
} // namespace Validation

} // namespace weblibd
