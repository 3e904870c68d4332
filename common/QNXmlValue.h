#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

// A value read from an XML document: a text, a list of texts, or a dictionary of values.
struct QNXmlValue;
using QNXmlDict = std::map<std::string, QNXmlValue>;
using QNXmlArray = std::vector<std::string>;

struct QNXmlValue {
    std::variant<std::string, QNXmlArray, QNXmlDict> value;

    bool isString() const { return std::holds_alternative<std::string>(value); }
    bool isArray() const { return std::holds_alternative<QNXmlArray>(value); }
    bool isDict() const { return std::holds_alternative<QNXmlDict>(value); }
    const std::string& string() const { return std::get<std::string>(value); }
    const QNXmlArray& array() const { return std::get<QNXmlArray>(value); }
    const QNXmlDict& dict() const { return std::get<QNXmlDict>(value); }
};

// The text under the key when the dictionary holds one, else "".
inline std::string QNXmlString(const QNXmlDict& dict, const std::string& key)
{
    auto found = dict.find(key);
    if (found == dict.end() || !found->second.isString())
        return {};
    return found->second.string();
}
