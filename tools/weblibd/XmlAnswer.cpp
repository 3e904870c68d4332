/*
 * Assembles an XML text: the element methods append to m_body in call order, and str() puts the
 * root element and the status fields around it. Values are escaped, names go in as given, and the
 * caller must match each open() with a close().
 */
#include "tools/weblibd/XmlAnswer.h"

#include "common/QNUtilCodec.h"

namespace weblibd {

void XmlAnswer::setStatus(std::string_view status, std::string_view description)
{
    m_status = status;
    m_description = description;
}

XmlAnswer& XmlAnswer::raw(std::string_view name, std::string_view value)
{
    m_body.append("<").append(name).append(">").append(escape(value)).append("</").append(name).append(">");
    return *this;
}

XmlAnswer& XmlAnswer::text(std::string_view name, std::string_view value)
{
    return raw(name, QNUtil::urlEnc(value));
}

XmlAnswer& XmlAnswer::open(std::string_view name)
{
    m_body.append("<").append(name).append(">");
    return *this;
}

XmlAnswer& XmlAnswer::close(std::string_view name)
{
    m_body.append("</").append(name).append(">");
    return *this;
}

std::string XmlAnswer::str() const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + m_apiName + ">";
    // Escaped here and not in setStatus(), so status() returns the text as it was given.
    out += "<Status>" + escape(m_status) + "</Status>";
    out += "<StatusDescription>" + escape(m_description) + "</StatusDescription>";
    out += m_body;
    out += "</" + m_apiName + ">\n";
    return out;
}

std::string XmlAnswer::escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Without the cast, a signed char would make the bytes of a UTF-8 sequence (0x80 and
            // up) negative, so they would count as below 0x20 and be dropped.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            out += c;
        }
    }
    return out;
}

} // namespace weblibd
