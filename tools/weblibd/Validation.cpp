#include "Validation.h"

namespace Validation {

bool isIdentifier(std::string_view text, std::size_t maxLength)
{
    if (text.empty() || text.size() > maxLength) {
        return false;
    }
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isUserId(std::string_view text)
{
    if (text.empty() || text.size() > 128) {
        return false;
    }
    for (char c : text) {
        if (c != '@' && !isIdentifier(std::string_view(&c, 1))) {
            return false;
        }
    }
    return true;
}

bool isFreeText(std::string_view text, std::size_t maxLength)
{
    return text.size() <= maxLength;
}

bool isNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace Validation
