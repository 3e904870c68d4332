/*
 * Holds the settings of one HTTP request. Header fields live in a plain list searched from the
 * front, which keeps their order, and names are compared byte for byte, so Content-Type and
 * content-type are two separate fields.
 */
#include "common/QNURLRequest.h"

QNURLRequest::QNURLRequest(std::string url, std::string method) : m_url(std::move(url)), m_method(std::move(method))
{ }

QNURLRequest QNURLRequest::Download(std::string url)
{
    QNURLRequest request(std::move(url), "GET");
    request.setPurpose(Purpose::Download);
    return request;
}

void QNURLRequest::setValueForHTTPHeaderFieldWithoutCapitalisation(const std::string& value, const std::string& name)
{
    for (auto& field : m_headers) {
        if (field.first == name) {
            // Overwritten in place, so the field keeps its position.
            field.second = value;
            return;
        }
    }
    m_headers.emplace_back(name, value);
}

void QNURLRequest::addValueForHTTPHeaderFieldWithoutCapitalisation(const std::string& value, const std::string& name)
{
    for (auto& field : m_headers) {
        if (field.first == name) {
            // Joined without a blank: adding b to a stored a gives a,b.
            field.second += "," + value;
            return;
        }
    }
    m_headers.emplace_back(name, value);
}

std::optional<std::string> QNURLRequest::valueForHTTPHeaderFieldWithoutCapitalisation(const std::string& name) const
{
    for (const auto& field : m_headers)
        if (field.first == name)
            return field.second;
    return std::nullopt;
}
