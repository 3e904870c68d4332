/*
 * Gathers a PDF's identifier, contents-ID tag and descriptive texts into one map while the object
 * is constructed. The constructor gets the identifier and the metadata stream's offset from the
 * PDF library; GetAllPDFTag then searches the raw bytes for the tag and asks for the title, author
 * and keywords. GetPDFMetaData answers from that map, and GetContentsID decodes the stored tag
 * with the stored identifier.
 */
#include "metadata/PDFMetaData.h"

#include <algorithm>

#include "metadata/ContentsIDTag.h"
#include "metadata/PDFDocumentInfo.h"
#include "QNPdfLib/PdfFile.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNFileHandle.h"
#include "common/QNFileHandleUtil.h"
#include "common/QNUtilSystem.h"

namespace {
constexpr const char* kContentsIDTag = "<qnns:cid>";

std::string localized(const std::string& key)
{
    const auto bundle = QNBundle::mainBundle();
    return bundle ? bundle->localizedString(key, std::nullopt) : key;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? separator : std::string()) + parts[i];
    }
    return text;
}
} // namespace

PDFMetaData::PDFMetaData(const std::string& path) : m_path(path)
{
    std::string fileID;
    {
        // The inner scope ends this object's life before the file is opened again for the tag and
        // the texts.
        QNPdfLib::PdfFile file;
        file.open(path, QNPdfLib::DataProviderMemoryMapFile);
        fileID = file.getFileID()[0];
        m_xmpOffset = file.getXmpMetaDataStream()->startOffset();
        file.close();
    }
    if (fileID.empty()) {
        throw QNException(QNExceptionName::kDesktop, 0, localized("VLErrContentFormat"));
    }
    m_values[MetaDataFileID] = fileID;
    // Has to follow the assignment of m_xmpOffset, where the tag search begins.
    GetAllPDFTag();
}

std::string PDFMetaData::GetPDFMetaData(int type) const
{
    const auto found = m_values.find(type);
    return found == m_values.end() ? std::string() : found->second;
}

void PDFMetaData::GetAllPDFTag()
{
    // A missing tag is stored as empty text without an error; it is GetContentsID that raises, as
    // decode accepts 48 characters only.
    m_values[MetaDataContentsID] = FindSelectedQNTag(kContentsIDTag, ContentsIDTag::kTagLength);
    const PDFDocumentInfo info = PDFDocumentInfo::read(m_path);
    m_values[MetaDataTitle] = info.title;
    m_values[MetaDataAuthor] = info.author;
    m_values[MetaDataKeywords] = joined(info.keywords, "\n");
}

std::string PDFMetaData::FindSelectedQNTag(const std::string& tag, std::size_t length) const
{
    try {
        QNFileHandle handle(m_path, QNFileHandle::Mode::Read);
        handle.seekToFileOffset(m_xmpOffset);
        const std::int64_t at = QNFileHandleUtil::find(tag, handle);
        if (at < 0) {
            return {};
        }
        // Skips the tag itself: for "<qnns:cid>" found at 2000, reading starts at 2010.
        handle.seekToFileOffset(at + static_cast<std::int64_t>(tag.size()));
        return QNUtil::stringWithData(handle.readDataOfLength(length)).value_or(std::string());
    } catch (const QNException&) {
        return {}; // a file that cannot be read has no tag
    }
}

std::string PDFMetaData::FindSelectedDCTag(int type) const
{
    if (type != MetaDataTitle && type != MetaDataAuthor && type != MetaDataKeywords) {
        return {};
    }
    // Reads the document again instead of using m_values, so each call costs a full open.
    const PDFDocumentInfo info = PDFDocumentInfo::read(m_path);
    switch (type) {
    case MetaDataTitle:
        return info.title;
    case MetaDataAuthor:
        return info.author;
    default:
        return joined(info.keywords, "\n");
    }
}

std::string PDFMetaData::GetContentsID() const
{
    return ContentsIDTag::decode(GetPDFMetaData(MetaDataContentsID), GetPDFMetaData(MetaDataFileID));
}
