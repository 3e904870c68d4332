/*
 * Sends one blocking HTTP request per call and gathers the whole answer in memory. Both post and
 * get go through perform, which makes a fresh curl handle each time, so no connection or cookie
 * carries over between requests. A failed transfer is reported in curlError rather than thrown.
 */
#include "tests/integration/weblibd/CurlClient.h"

#include <curl/curl.h>

#include <memory>

namespace {
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // Any other count would make libcurl abort the transfer with a write error.
    return size * count;
}
} // namespace

CurlClient::Result CurlClient::perform(const std::string& url, const std::string* postBody) const
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    Result result;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, m_timeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    if (!m_caBundle.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, m_caBundle.c_str());
    }
    if (postBody) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the body, so postBody must stay alive until
        // the transfer ends.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }
    result.curlError = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

CurlClient::Result CurlClient::post(const std::string& url, const std::string& formBody) const
{
    return perform(url, &formBody);
}

CurlClient::Result CurlClient::get(const std::string& url) const
{
    return perform(url, nullptr);
}
