#include "QNXmlReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>
#include <mutex>

#include "QNException.h"

namespace {

std::once_flag g_init;

std::string contentOf(const xmlNode* node)
{
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

std::string nameOf(const xmlNode* node)
{
    return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

void appendTo(QNXmlDict& dict, const std::string& name, std::string value)
{
    auto& slot = dict[name];
    if (!slot.isArray())
        slot.value = QNXmlArray{};
    std::get<QNXmlArray>(slot.value).push_back(std::move(value));
}

} // namespace

QNXmlReader::QNXmlReader(std::string_view bytes)
{
    std::call_once(g_init, [] { xmlInitParser(); });
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!context)
        throw QNException(QNExceptionName::kXml, 0, "XML parser could not be created.");
    // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities stay unexpanded, no DTD is fetched.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    m_doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    if (!m_doc || !xmlDocGetRootElement(m_doc)) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string message = error && error->message ? error->message : "document is empty";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        QNUserInfo info;
        if (error) {
            info["line"] = std::to_string(error->line);
            info["column"] = std::to_string(error->int2);
            info["code"] = std::to_string(error->code);
        }
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
        throw QNException(QNExceptionName::kXml, 0, message, info);
    }
}

QNXmlReader::~QNXmlReader()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

const xmlNode* QNXmlReader::root() const
{
    return xmlDocGetRootElement(m_doc);
}

std::string QNXmlReader::rootName() const
{
    return nameOf(root());
}

std::vector<const xmlNode*> QNXmlReader::childElements(const xmlNode* node) const
{
    std::vector<const xmlNode*> out;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            out.push_back(child);
    return out;
}

std::optional<std::vector<std::string>> QNXmlReader::getElementArray(const std::string& name) const
{
    std::vector<std::string> out;
    for (const xmlNode* child : childElements(root()))
        if (nameOf(child) == name)
            out.push_back(contentOf(child));
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<std::string> QNXmlReader::getElement(const std::string& name, std::size_t index) const
{
    auto all = getElementArray(name);
    if (!all || index >= all->size())
        return std::nullopt;
    return (*all)[index];
}

bool QNXmlReader::occursTwiceUnderRoot(const std::string& name) const
{
    int count = 0;
    for (const xmlNode* child : childElements(root()))
        if (nameOf(child) == name && ++count >= 2)
            return true;
    return false;
}

QNXmlDict QNXmlReader::getChildrenByDict() const
{
    QNXmlDict out;
    for (const xmlNode* child : childElements(root())) {
        const std::string name = nameOf(child);
        if (occursTwiceUnderRoot(name))
            appendTo(out, name, contentOf(child));
        else
            out[name].value = contentOf(child);
    }
    return out;
}

QNXmlDict QNXmlReader::getChildrenToSelectedLevel(const xmlNode* node, int depth, int levelLimit) const
{
    QNXmlDict out;
    if (depth >= levelLimit)
        return out;
    if (!node)
        node = root();
    for (const xmlNode* child : childElements(node)) {
        const std::string name = nameOf(child);
        if (occursTwiceUnderRoot(name)) {
            appendTo(out, name, contentOf(child));
        } else if (child->children && !child->children->next && child->children->type == XML_TEXT_NODE) {
            out[name].value = contentOf(child);
        } else {
            QNXmlDict inner = getChildrenToSelectedLevel(child, depth + 1, levelLimit);
            if (!inner.empty())
                out[name].value = std::move(inner);
        }
    }
    return out;
}

std::vector<const xmlNode*> QNXmlReader::xpathNodes(const std::string& expression) const
{
    std::vector<const xmlNode*> out;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(m_doc),
                                                                             &xmlXPathFreeContext);
    if (!context)
        return out;
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()), &xmlXPathFreeObject);
    if (!result || !result->nodesetval)
        return out;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        out.push_back(result->nodesetval->nodeTab[i]);
    return out;
}

std::vector<std::string> QNXmlReader::xpathValues(const std::string& expression) const
{
    std::vector<std::string> out;
    for (const xmlNode* node : xpathNodes(expression))
        out.push_back(contentOf(node));
    return out;
}

std::vector<std::string> QNXmlReader::xpathValues(const xmlNode* context, const std::string& expression) const
{
    std::vector<std::string> out;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> xpath(xmlXPathNewContext(m_doc),
                                                                           &xmlXPathFreeContext);
    if (!xpath)
        return out;
    xpath->node = const_cast<xmlNode*>(context);
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), xpath.get()), &xmlXPathFreeObject);
    if (!result || !result->nodesetval)
        return out;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        out.push_back(contentOf(result->nodesetval->nodeTab[i]));
    return out;
}
