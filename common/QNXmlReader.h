#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/QNXmlValue.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;
typedef struct _xmlXPathContext xmlXPathContext;

// One parsed XML document (libxml2). The network is never used, and a document that declares a
// DTD (and so could declare entities) is refused: the protocol never uses one, and a declared
// entity referenced many times would make a small answer read as a huge one. Values are read
// from the text and CDATA below an element; references are never followed. Memory stays
// proportional to the input: besides the refusals below, the texts that reading every element's
// value once hands out add up to at most kMaxTextFactor times the document's size.
// Not thread-safe; one reader per thread.
class QNXmlReader final {
public:
    // How many times its own size a document's values may add up to (text nested deep inside
    // many elements is counted once per element).
    static constexpr std::size_t kMaxTextFactor = 8;

    // Parses the bytes; raises "QNEXXmlException" (code 0, reason = the parser's message) for a
    // document that does not parse, declares a DTD or nests its text beyond the factor above.
    explicit QNXmlReader(std::string_view bytes);
    ~QNXmlReader();
    QNXmlReader(const QNXmlReader&) = delete;
    QNXmlReader& operator=(const QNXmlReader&) = delete;

    // The root element's name.
    std::string rootName() const;
    // The root's child elements with that name (nullopt when there are none), as their texts.
    std::optional<std::vector<std::string>> getElementArray(const std::string& name) const;
    // The text of the index-th such child, nullopt when there is none.
    std::optional<std::string> getElement(const std::string& name, std::size_t index) const;
    // The root's children: names that occur twice or more become lists, others texts (last wins).
    // Linear in the number of children.
    QNXmlDict getChildrenByDict() const;
    // The descendants of `node` (nullptr = root) down to `levelLimit` levels; a name that occurs
    // twice or more among the root's children makes a list at any depth. Linear in the nodes read.
    QNXmlDict getChildrenToSelectedLevel(const xmlNode* node, int depth, int levelLimit) const;

    // Texts of the nodes an XPath selects, in document order.
    std::vector<std::string> xpathValues(const std::string& expression) const;
    // Each node an XPath selects, with a function to read relative XPaths below it.
    std::vector<const xmlNode*> xpathNodes(const std::string& expression) const;
    std::vector<std::string> xpathValues(const xmlNode* context, const std::string& expression) const;

    const xmlNode* root() const;

private:
    using NameSet = std::vector<std::string>;
    // Names that occur at least twice among the root's children, sorted.
    NameSet namesRepeatedUnderRoot() const;
    QNXmlDict childrenToLevel(const xmlNode* node, int depth, int levelLimit, const NameSet& repeated) const;
    // The document's XPath context, made once: a list of many records reads many values, and
    // making a context registers every XPath function anew. nullptr when it cannot be made.
    xmlXPathContext* xpathContext(const xmlNode* node) const;

    xmlDoc* m_doc = nullptr;
    mutable xmlXPathContext* m_xpath = nullptr;
};
