#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QNXmlValue.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

// One parsed XML document (libxml2). The network is never used, no DTD is loaded and no entity
// is expanded, so an answer cannot make the reader fetch or grow anything. Not thread-safe;
// one reader per thread.
class QNXmlReader final {
public:
    // Parses the bytes; raises "QNEXXmlException" (code 0, reason = the parser's message).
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
    QNXmlDict getChildrenByDict() const;
    // The descendants of `node` (nullptr = root) down to `levelLimit` levels.
    QNXmlDict getChildrenToSelectedLevel(const xmlNode* node, int depth, int levelLimit) const;

    // Texts of the nodes an XPath selects, in document order.
    std::vector<std::string> xpathValues(const std::string& expression) const;
    // Each node an XPath selects, with a function to read relative XPaths below it.
    std::vector<const xmlNode*> xpathNodes(const std::string& expression) const;
    std::vector<std::string> xpathValues(const xmlNode* context, const std::string& expression) const;

    const xmlNode* root() const;

private:
    std::vector<const xmlNode*> childElements(const xmlNode* node) const;
    bool occursTwiceUnderRoot(const std::string& name) const;

    xmlDoc* m_doc = nullptr;
};
