/*
 * Splits form-encoded text into a map of decoded keys and values and looks them up. Since neither
 * parse() nor merge() overwrites a key, the object merged into takes precedence over the one
 * merged from.
 */
#include "tools/weblibd/FormParams.h"

#include "common/QNUtilCodec.h"

namespace weblibd {

FormParams FormParams::parse(std::string_view formText)
{
    FormParams params;
    std::size_t start = 0;
    while (start <= formText.size()) {
        std::size_t end = formText.find('&', start);
        if (end == std::string_view::npos) {
            end = formText.size();
        }
        std::string_view pair = formText.substr(start, end - start);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            // Decoding follows the splitting, so an encoded "%26" or "%3D" stays part of its key
            // or value. Only the first "=" separates: "a=1=2" gives "a" the value "1=2", and "a"
            // alone gives it an empty one.
            std::string key = QNUtil::urlDec(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : QNUtil::urlDec(pair.substr(eq + 1));
            params.m_values.emplace(std::move(key), std::move(value));
        }
        start = end + 1;
    }
    return params;
}

void FormParams::merge(const FormParams& other)
{
    for (const auto& [key, value] : other.m_values) {
        m_values.emplace(key, value);
    }
}

// Unlike value(), this tells an absent key from one sent with an empty value.
std::optional<std::string> FormParams::get(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string FormParams::value(const std::string& key) const
{
    return get(key).value_or(std::string());
}

std::string FormParams::indexed(const std::string& key, int number) const
{
    return value(key + std::to_string(number));
}

} // namespace weblibd
