#pragma once
#include <string>
#include <string_view>

namespace weblibd {

// Builds one XML answer: root element named after the API, then Status and StatusDescription,
// then the message's records in the order they are added.
class XmlAnswer final {
public:
    explicit XmlAnswer(std::string apiName) : m_apiName(std::move(apiName)) { }

    void setStatus(std::string_view status, std::string_view description);
    const std::string& status() const { return m_status; }

    // An element whose value the client takes as it is (identifiers, codes, dates, flags).
    XmlAnswer& raw(std::string_view name, std::string_view value);
    // An element holding a free text, percent-escaped for the client's decodeUrlString:.
    XmlAnswer& text(std::string_view name, std::string_view value);
    XmlAnswer& open(std::string_view name);
    XmlAnswer& close(std::string_view name);

    std::string str() const;

    // Escapes &, <, >, quotes; drops bytes that XML 1.0 does not allow (control characters).
    static std::string escape(std::string_view value);

private:
    std::string m_apiName;
    std::string m_status;
    std::string m_description;
    std::string m_body;
};

} // namespace weblibd
