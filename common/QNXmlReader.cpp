/*
 * Parses a document with libxml2 in the constructor, which refuses it by exception if it is
 * malformed, declares a document type or would expand to too much text. After that the tree stays
 * unchanged, and the queries read it either by walking the root's children or through XPath. Both
 * routes turn nodes into text with contentOf. The dictionary methods first collect the names that
 * occur more than once under the root, since those become arrays. The XPath context is created on
 * first use and then shared by later queries, so one reader must not run XPath queries from
 * several threads at once.
 */
#include "common/QNXmlReader.h"

#include <algorithm>
#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/QNException.h"

namespace {

std::once_flag g_init;

// Set on the parser context (its _private) while a document is read.
struct ParseState {
    // Tells the constructor that parsing stopped at a document type rather than at a syntax error,
    // which would otherwise look alike.
    bool declaresDTD = false;
};

// Called when the parser meets <!DOCTYPE ...>, before any declaration inside it is read.
void refuseDocumentType(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // libxml2 passes the parser context itself as user data by default.
    auto* context = static_cast<xmlParserCtxt*>(userData);
    if (auto* state = static_cast<ParseState*>(context->_private))
        state->declaresDTD = true;
    // Stopping here means that no entity declaration is processed, so none can be expanded later.
    xmlStopParser(context);
}

[[noreturn]] void refuse(const std::string& reason, QNUserInfo info = {})
{
    throw QNException(QNExceptionName::kXml, 0, reason, std::move(info));
}

// Visits the nodes below `top` in document order (not `top` itself); `visit` gets each node
// and the number of elements between it and `top`, and says whether to descend into it.
template <typename Visit>
void walkBelow(const xmlNode* top, Visit visit)
{
    // The walk follows the tree's own links instead of recursing, so deep nesting costs no stack.
    std::size_t depth = 0;
    const xmlNode* node = top->children;
    while (node) {
        if (visit(node, depth) && node->children) {
            node = node->children;
            ++depth;
            continue;
        }
        // Climbs until some ancestor has a next sibling. The test against top comes before its
        // sibling link is looked at, which keeps the walk inside the subtree. Depth wraps below
        // zero only on the step up to top, after which it is no longer used.
        while (!node->next) {
            node = node->parent;
            --depth;
            if (!node || node == top)
                return;
        }
        node = node->next;
    }
}

void appendOwnText(const xmlNode* node, std::string& out)
{
    if (node->content)
        out += reinterpret_cast<const char*>(node->content);
}

// The value of a node: the text and CDATA below an element (or attribute), in document order.
// Entity references are not followed.
std::string contentOf(const xmlNode* node)
{
    std::string out;
    if (!node)
        return out;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        appendOwnText(node, out);
        return out;
    // XPath returns namespace nodes as xmlNs behind an xmlNode pointer. Only the type field is
    // laid out alike in both, so the cast must come before other fields are read.
    case XML_NAMESPACE_DECL: {
        const auto* ns = reinterpret_cast<const xmlNs*>(node);
        if (ns->href)
            out = reinterpret_cast<const char*>(ns->href);
        return out;
    }
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
        walkBelow(node, [&out](const xmlNode* below, std::size_t) {
            if (below->type == XML_TEXT_NODE || below->type == XML_CDATA_SECTION_NODE)
                appendOwnText(below, out);
            // Only elements are entered. The children of an entity reference belong to its
            // declaration, and the climb back up would not return to this node.
            return below->type == XML_ELEMENT_NODE;
        });
        return out;
    default:
        return out;
    }
}

// What reading every element's value once would hand out: each text counted once per element
// that holds it.
std::uint64_t textReadOncePerElement(const xmlDoc* doc)
{
    std::uint64_t total = 0;
    walkBelow(reinterpret_cast<const xmlNode*>(doc), [&total](const xmlNode* node, std::size_t depth) {
        // Depth equals the number of elements around the text: "hi" in <a><b><c>hi</c></b></a> has
        // depth 3 and counts 6 bytes, because a, b and c would each return it.
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
            total += xmlStrlen(node->content) * static_cast<std::uint64_t>(depth);
        return node->type == XML_ELEMENT_NODE;
    });
    return total;
}

std::string nameOf(const xmlNode* node)
{
    return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// Compares names without copying them. The view points into the document and is valid only as long
// as the document is.
std::string_view nameView(const xmlNode* node)
{
    return node && node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

std::vector<const xmlNode*> childElements(const xmlNode* node)
{
    std::vector<const xmlNode*> out;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            out.push_back(child);
    return out;
}

// The first value turns the slot into an array and later ones are appended, so a name sent here
// gives an array even if it occurs once.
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
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        refuse("document is too large");
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!context || !context->sax)
        refuse("XML parser could not be created.");
    ParseState state;
    context->_private = &state;
    context->sax->internalSubset = refuseDocumentType;
    // No XML_PARSE_NOENT, no XML_PARSE_DTDLOAD, no XML_PARSE_HUGE: nothing is substituted or
    // fetched, and libxml2's own limits on depth and text length stay in force.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    m_doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    // The replaced handler is the one that would normally record the subset in the tree, so the
    // flag is the main sign; the subset pointers are checked as well.
    if (state.declaresDTD || (m_doc && (m_doc->intSubset || m_doc->extSubset))) {
        const int line = context->input ? context->input->line : 0;
        // The destructor does not run when a constructor throws, so each refusal after parsing
        // frees the document itself.
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
        refuse("document type declarations are not accepted", {{"line", std::to_string(line)}});
    }
    if (!m_doc || !xmlDocGetRootElement(m_doc)) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string message = error && error->message ? error->message : "document is empty";
        // libxml2 ends its messages with a newline, which would spoil the exception text.
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        QNUserInfo info;
        if (error) {
            info["line"] = std::to_string(error->line);
            // For parser errors libxml2 stores the column in int2.
            info["column"] = std::to_string(error->int2);
            info["code"] = std::to_string(error->code);
        }
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
        refuse(message, info);
    }
    // Text inside nested elements is returned again for each level, so output can far exceed
    // input: 1000 bytes inside 200 elements count as 200000. The limit grows with the document's
    // size, which leaves ordinary nesting alone.
    if (textReadOncePerElement(m_doc) > kMaxTextFactor * bytes.size()) {
        xmlFreeDoc(m_doc);
        m_doc = nullptr;
        refuse("document nests its text too deeply");
    }
}

QNXmlReader::~QNXmlReader()
{
    // The XPath context refers to the document, so it is freed first.
    if (m_xpath)
        xmlXPathFreeContext(m_xpath);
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

// Looks only at direct children of the root. No match gives nullopt, so a returned vector has at
// least one entry.
std::optional<std::vector<std::string>> QNXmlReader::getElementArray(const std::string& name) const
{
    std::vector<std::string> out;
    for (const xmlNode* child : childElements(root()))
        if (nameView(child) == name)
            out.push_back(contentOf(child));
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<std::string> QNXmlReader::getElement(const std::string& name, std::size_t index) const
{
    for (const xmlNode* child : childElements(root()))
        if (nameView(child) == name && index-- == 0)
            return contentOf(child);
    return std::nullopt;
}

QNXmlReader::NameSet QNXmlReader::namesRepeatedUnderRoot() const
{
    std::unordered_map<std::string_view, int> counts;
    for (const xmlNode* child : childElements(root()))
        ++counts[nameView(child)];
    NameSet repeated;
    for (const auto& [name, count] : counts)
        if (count >= 2)
            repeated.emplace_back(name);
    // The callers use binary_search on this list, which needs it sorted; the map yields its names
    // in no fixed order.
    std::sort(repeated.begin(), repeated.end());
    return repeated;
}

// Knowing the repeated names beforehand lets the first occurrence go straight into an array:
// <r><a>1</a><b>2</b><b>3</b></r> gives a as "1" and b as ["2", "3"].
QNXmlDict QNXmlReader::getChildrenByDict() const
{
    const NameSet repeated = namesRepeatedUnderRoot();
    QNXmlDict out;
    for (const xmlNode* child : childElements(root())) {
        const std::string name = nameOf(child);
        if (std::binary_search(repeated.begin(), repeated.end(), name))
            appendTo(out, name, contentOf(child));
        else
            out[name].value = contentOf(child);
    }
    return out;
}

// A null node means the root. The repeated names are taken from the root even when another node is
// given, so a name becomes an array by its count there and not by its count under the node.
QNXmlDict QNXmlReader::getChildrenToSelectedLevel(const xmlNode* node, int depth, int levelLimit) const
{
    if (depth >= levelLimit)
        return {};
    return childrenToLevel(node ? node : root(), depth, levelLimit, namesRepeatedUnderRoot());
}

// With depth 0 and limit 1, <r><a>1</a><c><d>2</d></c></r> gives only a; limit 2 adds c as a
// dictionary holding d. The same repeated list is passed down to every level.
QNXmlDict QNXmlReader::childrenToLevel(const xmlNode* node, int depth, int levelLimit, const NameSet& repeated) const
{
    QNXmlDict out;
    if (depth >= levelLimit)
        return out;
    for (const xmlNode* child : childElements(node)) {
        const std::string name = nameOf(child);
        if (std::binary_search(repeated.begin(), repeated.end(), name)) {
            // A repeated name is stored as plain text at whatever level it appears, so its child
            // elements are merged into one string.
            appendTo(out, name, contentOf(child));
        } else if (child->children && !child->children->next && child->children->type == XML_TEXT_NODE) {
            out[name].value = contentOf(child);
        } else {
            QNXmlDict inner = childrenToLevel(child, depth + 1, levelLimit, repeated);
            // An element that yields nothing is left out entirely, be it empty or below the level
            // limit, so a missing key does not prove a missing element.
            if (!inner.empty())
                out[name].value = std::move(inner);
        }
    }
    return out;
}

xmlXPathContext* QNXmlReader::xpathContext(const xmlNode* node) const
{
    if (!m_xpath)
        m_xpath = xmlXPathNewContext(m_doc);
    if (m_xpath) {
        // Every evaluation starts from the same state: the given node (or the document), no
        // position left from the one before.
        m_xpath->node = const_cast<xmlNode*>(node);
        m_xpath->contextSize = -1;
        m_xpath->proximityPosition = -1;
    }
    return m_xpath;
}

std::vector<const xmlNode*> QNXmlReader::xpathNodes(const std::string& expression) const
{
    std::vector<const xmlNode*> out;
    xmlXPathContext* context = xpathContext(nullptr);
    if (!context)
        return out;
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context), &xmlXPathFreeObject);
    // An expression that does not evaluate, and one that yields a number, string or boolean such
    // as count(//a), both end here with an empty result.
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

// Evaluates from the given node, so a relative path finds what lies below it, while a path
// starting with "/" still searches from the top of the document.
std::vector<std::string> QNXmlReader::xpathValues(const xmlNode* context, const std::string& expression) const
{
    std::vector<std::string> out;
    xmlXPathContext* xpath = xpathContext(context);
    if (!xpath)
        return out;
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), xpath), &xmlXPathFreeObject);
    if (!result || !result->nodesetval)
        return out;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        out.push_back(contentOf(result->nodesetval->nodeTab[i]));
    return out;
}
