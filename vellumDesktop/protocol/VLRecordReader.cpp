/*
 * Turns the XML nodes of an answer into entities. The three small readers fetch one field by
 * relative path, as raw text, decoded text or number, and report a missing element as nullopt. The
 * record readers combine them and decide per record type whether a missing field stays absent or
 * becomes an empty string.
 */
#include "protocol/VLRecordReader.h"

#include "protocol/VLFormEncoding.h"

namespace VLRecordReader {

std::optional<std::string> raw(const QNXmlReader& reader, const xmlNode* node, const std::string& path)
{
    auto values = reader.xpathValues(node, path);
    // The check must precede back(), which is undefined on an empty vector.
    if (values.empty())
        return std::nullopt;
    return values.back();
}

// Absence passes through undecoded, so a caller can still tell a missing element from one with
// text.
std::optional<std::string> decoded(const QNXmlReader& reader, const xmlNode* node, const std::string& path)
{
    auto value = raw(reader, node, path);
    if (!value)
        return std::nullopt;
    return VLFormEncoding::decodeUrlString(*value);
}

std::optional<std::int64_t> number(const QNXmlReader& reader, const xmlNode* node, const std::string& path)
{
    auto value = raw(reader, node, path);
    if (!value)
        return std::nullopt;
    return VLFormEncoding::leadingInteger(*value);
}

// Without withDeleteFlag the field keeps its default, whatever the node holds.
VLEntitySales sales(const QNXmlReader& reader, const xmlNode* node, bool withDeleteFlag)
{
    VLEntitySales out;
    out.SalesID = raw(reader, node, "./SalesID");
    out.Title = decoded(reader, node, "./Title");
    out.Type = decoded(reader, node, "./Type");
    out.SalesURL = decoded(reader, node, "./SalesURL");
    out.IconURL = decoded(reader, node, "./IconURL");
    if (withDeleteFlag)
        out.DeleteFlag = raw(reader, node, "./DeleteFlag");
    return out;
}

// Missing elements become empty strings here, so a label read from an answer does not show which
// fields were absent.
VLEntityLabel label(const QNXmlReader& reader, const xmlNode* node)
{
    VLEntityLabel out;
    out.LabelID = raw(reader, node, "./LabelID").value_or(std::string());
    out.Name = decoded(reader, node, "./Name").value_or(std::string());
    out.LastModify = raw(reader, node, "./LastModify").value_or(std::string());
    out.DeleteFlag = raw(reader, node, "./DeleteFlag").value_or(std::string());
    return out;
}

SetLabelErrorInfo labelError(const QNXmlReader& reader, const xmlNode* node)
{
    // The values fill the struct by position, so their order must match its members. The LabelID
    // is what MarkLabelsRegistered later compares with the labels it sent.
    return {raw(reader, node, "./LabelID").value_or(std::string()),
            raw(reader, node, "./Status").value_or(std::string()),
            raw(reader, node, "./StatusDescription").value_or(std::string())};
}

SetContentErrorInfo contentError(const QNXmlReader& reader, const xmlNode* node)
{
    // Filled by position as well; SetContents uses the DownloadID to find the row of the refused
    // content.
    return {raw(reader, node, "./DownloadID").value_or(std::string()),
            raw(reader, node, "./Status").value_or(std::string()),
            raw(reader, node, "./StatusDescription").value_or(std::string())};
}

// Fields stay optional, so ApplyContentsInfo can keep a stored value where the answer has none.
VLEntityContentsInfo contents(const QNXmlReader& reader, const xmlNode* node, bool update)
{
    VLEntityContentsInfo out;
    out.DownloadID = raw(reader, node, "./DownloadID");
    out.Title = decoded(reader, node, "./Title");
    out.Author = decoded(reader, node, "./Author");
    out.Keywords = decoded(reader, node, "./Keywords");
    out.DistributorName = decoded(reader, node, "./DistributorName");
    // XPath names are case-sensitive: the answer spells this element with "URL", while the request
    // key is "DistributorUrl".
    out.DistributorUrl = decoded(reader, node, "./DistributorURL");
    out.LastAccessDate = raw(reader, node, "./LastAccessDate");
    out.LastModify = raw(reader, node, "./LastModify");
    out.RecycleBin = raw(reader, node, "./RecycleBin");
    out.LabelID = raw(reader, node, "./LabelID");
    // Unlike the other fields, which take the last occurrence, this keeps every SalesID, since a
    // content can have several.
    out.SalesIDs = reader.xpathValues(node, "./SalesID");
    out.ContentsUrl = decoded(reader, node, "./ContentsURL");
    out.ThumbUrl = decoded(reader, node, "./ThumbURL");
    // The two kinds of record differ only here: an update carries the deletion flag, a new record
    // the file's own data. The fields of the other kind stay unset.
    if (update) {
        out.Delete = raw(reader, node, "./DeleteFlag");
    } else {
        out.ContentsID = raw(reader, node, "./ContentsID");
        out.FileType = raw(reader, node, "./FileType");
        out.FileSize = number(reader, node, "./FileSize");
        out.OriginalFileName = decoded(reader, node, "./OriginalFileName");
        out.PageCount = number(reader, node, "./PageCount");
        out.DownloadDate = raw(reader, node, "./DownloadDate");
    }
    return out;
}

} // namespace VLRecordReader
