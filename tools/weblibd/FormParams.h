#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace weblibd {

// The parameters of one request: the form-encoded body and the query of the address.
// Keys and values are decoded ("+" -> blank, "%XX" -> byte); the first occurrence of a key wins.
class FormParams final {
public:
    static FormParams parse(std::string_view formText);
    // Adds the keys of `other` that are not present yet.
    void merge(const FormParams& other);

    std::optional<std::string> get(const std::string& key) const;
    // The value, or the empty string when the key is absent.
    std::string value(const std::string& key) const;
    // The value of `key` directly followed by the decimal `number` ("Title3").
    std::string indexed(const std::string& key, int number) const;
    bool has(const std::string& key) const { return m_values.count(key) != 0; }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace weblibd
