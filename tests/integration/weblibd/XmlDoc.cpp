/*
 * Parses an answer once into a libxml2 tree that the object owns and evaluates each XPath query
 * against it. Text that does not parse leaves a null tree: ok() is then false, and the queries
 * return empty results instead of failing.
 */
#include "tests/integration/weblibd/XmlDoc.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cctype>

XmlDoc::XmlDoc(const std::string& text) : m_text(text)
{
    m_doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "answer.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

XmlDoc::~XmlDoc()
{
    if (m_doc) {
        xmlFreeDoc(m_doc);
    }
}

XmlDoc::XmlDoc(XmlDoc&& other) noexcept : m_doc(other.m_doc), m_text(std::move(other.m_text))
{
    // The moved-from object must forget the tree, or both destructors would free it.
    other.m_doc = nullptr;
}

std::string XmlDoc::rootName() const
{
    xmlNode* root = m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
    return root ? reinterpret_cast<const char*>(root->name) : "";
}

std::vector<std::string> XmlDoc::all(const std::string& xpath) const
{
    std::vector<std::string> values;
    if (!m_doc) {
        return values;
    }
    xmlXPathContext* ctx = xmlXPathNewContext(m_doc);
    xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    // The node set is null when the expression is invalid or yields a number, text or truth value;
    // the result is then an empty list.
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            // A newly allocated copy, to be released with xmlFree after it has been copied into
            // the list.
            xmlChar* value = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
            xmlFree(value);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return values;
}

std::string XmlDoc::one(const std::string& xpath) const
{
    auto values = all(xpath);
    return values.empty() ? std::string() : values.back();
}

std::string XmlDoc::decode(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '+') {
            // Handled in the same pass as the escapes, so a literal plus sent as %2B stays a plus:
            // "A+%26+B%2FC%2BD" gives "A & B/C+D".
            out += ' ';
        } else if (c == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop adds the step over the percent sign. Decoded text is
            // not looked at again, so "%2520" gives "%20". An incomplete or non-hex escape is
            // copied as it stands.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}
