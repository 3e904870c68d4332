#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "metadata/MetaDataType.h"

// What the library reads from a content PDF when it is registered: the file identifier, the
// contents-ID tag of the XMP packet, and the document's title, author and keywords.
// Not safe for concurrent use of one instance.
class PDFMetaData final {
public:
    // Reads the file. Raises QNPdfLib::Exception when the file has no usable cross-reference
    // data, ID or metadata stream, and QNException "VellumDesktopException" when its
    // identifier is empty.
    explicit PDFMetaData(const std::string& path);

    // The value for that type; empty for an unknown type or an absent value.
    std::string GetPDFMetaData(int type) const;
    // (Re)reads every value.
    void GetAllPDFTag();
    // The `length` bytes after the first `tag` found from the metadata stream on, as UTF-8
    // text; empty when the tag is missing or the bytes are not UTF-8. Never raises.
    std::string FindSelectedQNTag(const std::string& tag, std::size_t length) const;
    // Title, author or keywords (joined by LF); empty for other types. Never raises.
    std::string FindSelectedDCTag(int type) const;

    // The contents ID that the tag holds; raises QNException "VellumDesktopException" when
    // the file has no tag or the tag does not decode for this file.
    std::string GetContentsID() const;
    std::uint32_t xmpOffset() const { return m_xmpOffset; }

private:
    std::string m_path;
    std::uint32_t m_xmpOffset = 0;
    std::map<int, std::string> m_values;
};
