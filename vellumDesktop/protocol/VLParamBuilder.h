#pragma once
#include <optional>
#include <string>

// Builds a message body: "DataCount=<n>" first when there is a count, then "&Key=value" for every
// field that is present and not empty. Raw values travel as they are (form delimiters escaped),
// free texts fully escaped.
class VLParamBuilder final {
public:
    VLParamBuilder& count(std::size_t n);
    VLParamBuilder& raw(const std::string& key, const std::optional<std::string>& value);
    VLParamBuilder& escaped(const std::string& key, const std::optional<std::string>& value);
    // Numbered keys: key + number.
    VLParamBuilder& raw(const std::string& key, int number, const std::optional<std::string>& value);
    VLParamBuilder& escaped(const std::string& key, int number, const std::optional<std::string>& value);
    const std::string& text() const { return m_text; }

private:
    void append(const std::string& key, const std::string& value);
    std::string m_text;
};
