/*
 * Builds the text shown for an error: the localized message, a line with name and code, then the
 * user info as escaped key-value lines.
 */
#include "common/QNException.h"

namespace {

// Extra information in strings-file notation: "key" = "value"; one line each.
std::string stringsFileNotation(const QNUserInfo& info)
{
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            // Keeps the quotes balanced: a"b becomes "a\"b".
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::string out;
    for (const auto& [key, value] : info)
        out += quoted(key) + " = " + quoted(value) + ";\n";
    return out;
}

} // namespace

QNException::QNException(std::string name, std::int32_t code, std::string reason, QNUserInfo userInfo)
    : FrameworkException(std::move(name), std::move(reason), std::move(userInfo)), m_code(code)
{ }

std::string QNException::localizedDesc(const std::optional<std::string>& bundleId) const
{
    // Name and code run together, so code 2 of QNFileHandleException looks up
    // "QNFileHandleException2".
    const std::string key = name() + std::to_string(m_code);
    std::string text = localizedText(bundleId, key) + "\n----------\nException: " + key + "\n";
    if (!userInfo().empty())
        text += stringsFileNotation(userInfo());
    return text;
}
