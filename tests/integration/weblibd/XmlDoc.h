#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;

// An XML answer read with libxml2 (no network, no DTD), queried by XPath.
class XmlDoc final {
public:
    explicit XmlDoc(const std::string& text);
    ~XmlDoc();
    XmlDoc(XmlDoc&&) noexcept;
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;

    bool ok() const { return m_doc != nullptr; }
    std::string rootName() const;
    // The string values of the nodes the XPath selects, in document order.
    std::vector<std::string> all(const std::string& xpath) const;
    // The last of them, or "" when there is none (as the client reads single fields).
    std::string one(const std::string& xpath) const;
    std::size_t count(const std::string& xpath) const { return all(xpath).size(); }
    const std::string& text() const { return m_text; }

    // The client's decodeUrlString: "+" -> blank, then percent escapes.
    static std::string decode(const std::string& value);

private:
    _xmlDoc* m_doc = nullptr;
    std::string m_text;
};
