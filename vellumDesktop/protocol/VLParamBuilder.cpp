/*
 * Collects a message body piece by piece; the calls return the builder so they can be chained, and
 * the order of calls is the order of the text.
 */
#include "protocol/VLParamBuilder.h"

#include "protocol/VLFormEncoding.h"

VLParamBuilder& VLParamBuilder::count(std::size_t n)
{
    m_text += "DataCount=" + std::to_string(n);
    return *this;
}

void VLParamBuilder::append(const std::string& key, const std::string& value)
{
    m_text += "&" + key + "=" + value;
}

VLParamBuilder& VLParamBuilder::raw(const std::string& key, const std::optional<std::string>& value)
{
    // An absent value and an empty one are treated alike: neither leaves a key behind.
    if (value && !value->empty())
        append(key, VLFormEncoding::raw(*value));
    return *this;
}

VLParamBuilder& VLParamBuilder::escaped(const std::string& key, const std::optional<std::string>& value)
{
    if (value && !value->empty())
        append(key, VLFormEncoding::urlEnc(*value));
    return *this;
}

// raw("DownloadID", 2, "77") yields "&DownloadID2=77"; the unnumbered overload does the empty
// check.
VLParamBuilder& VLParamBuilder::raw(const std::string& key, int number, const std::optional<std::string>& value)
{
    return raw(key + std::to_string(number), value);
}

VLParamBuilder& VLParamBuilder::escaped(const std::string& key, int number, const std::optional<std::string>& value)
{
    return escaped(key + std::to_string(number), value);
}
