#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/QNTypes.h"

// One HTTP request: address, method, header fields whose names keep their exact letter case,
// and a body. Every request ignores cached data and gives up after 30 seconds without progress.
// Its purpose decides which redirects it follows; every request also has a total deadline
// (QNHttpTransfer::Limits) unless it sets its own.
class QNURLRequest final {
public:
    static constexpr int kTimeoutSeconds = 30;

    enum class Purpose {
        // A message to a server (web library, storage, update check): its body may carry the
        // account, so it follows redirects only within the same scheme, host and port.
        Message,
        // A file from a store (content, thumbnail, icon, update archive): follows redirects to
        // other hosts, but never from https to plain http.
        Download,
    };

    explicit QNURLRequest(std::string url = {}, std::string method = "POST");
    // A GET of a file from a store (Purpose::Download).
    static QNURLRequest Download(std::string url);

    const std::string& url() const { return m_url; }
    void setURL(std::string url) { m_url = std::move(url); }
    const std::string& method() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    const std::string& body() const { return m_body; }
    void setHTTPBody(std::string body) { m_body = std::move(body); }
    // A body read from this file while it is sent, in place of body(): memory stays flat
    // whatever the file's size. The file is opened when the exchange starts, never through a
    // symbolic link, and must be a regular file.
    const std::optional<std::string>& bodyFile() const { return m_bodyFile; }
    void setHTTPBodyFile(std::string path) { m_bodyFile = std::move(path); }
    int timeoutSeconds() const { return m_timeout; }
    void setTimeoutSeconds(int seconds) { m_timeout = seconds; }
    Purpose purpose() const { return m_purpose; }
    void setPurpose(Purpose purpose) { m_purpose = purpose; }
    // The whole exchange's time limit before the announced size is added; nullopt takes the
    // transfer's default (QNHttpTransfer::Limits::deadlineSeconds).
    std::optional<std::chrono::milliseconds> deadline() const { return m_deadline; }
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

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
    std::optional<std::string> m_bodyFile;
    int m_timeout = kTimeoutSeconds;
    Purpose m_purpose = Purpose::Message;
    std::optional<std::chrono::milliseconds> m_deadline;
    std::vector<std::pair<std::string, std::string>> m_headers;
};
