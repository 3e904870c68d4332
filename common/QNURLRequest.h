#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QNTypes.h"

// One HTTP request: address, method, header fields whose names keep their exact letter case,
// and a body. Every request ignores cached data and gives up after 30 seconds without progress.
class QNURLRequest final {
public:
    static constexpr int kTimeoutSeconds = 30;

    explicit QNURLRequest(std::string url = {}, std::string method = "POST");

    const std::string& url() const { return m_url; }
    void setURL(std::string url) { m_url = std::move(url); }
    const std::string& method() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    const std::string& body() const { return m_body; }
    void setHTTPBody(std::string body) { m_body = std::move(body); }
    int timeoutSeconds() const { return m_timeout; }
    void setTimeoutSeconds(int seconds) { m_timeout = seconds; }

    // Stores the field under exactly this name, replacing an earlier value.
    void setValueForHTTPHeaderFieldWithoutCapitalisation(const std::string& value, const std::string& name);
    // Appends ",value" to an existing value, or sets it.
    void addValueForHTTPHeaderFieldWithoutCapitalisation(const std::string& value, const std::string& name);
    std::optional<std::string> valueForHTTPHeaderFieldWithoutCapitalisation(const std::string& name) const;
    // Fields in the order they were first set.
    const std::vector<std::pair<std::string, std::string>>& headerFields() const { return m_headers; }

private:
    std::string m_url;
    std::string m_method;
    std::string m_body;
    int m_timeout = kTimeoutSeconds;
    std::vector<std::pair<std::string, std::string>> m_headers;
};
