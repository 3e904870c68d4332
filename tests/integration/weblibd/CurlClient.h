#pragma once
#include <string>

// A small libcurl client: the tests' own, independent of the server's HTTP library.
// Certificate verification stays on; an HTTPS server is trusted through a CA bundle.
class CurlClient final {
public:
    struct Result {
        long status = 0;
        std::string body;
        int curlError = 0; // CURLcode; 0 when a response arrived
    };

    explicit CurlClient(std::string caBundle = {}, long timeoutSeconds = 30)
        : m_caBundle(std::move(caBundle)), m_timeoutSeconds(timeoutSeconds)
    { }

    Result post(const std::string& url, const std::string& formBody) const;
    Result get(const std::string& url) const;

private:
    Result perform(const std::string& url, const std::string* postBody) const;
    std::string m_caBundle;
    long m_timeoutSeconds = 30;
};
