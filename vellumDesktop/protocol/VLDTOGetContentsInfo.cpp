/*
 * Reads one publication's record from the root element of the answer, then its sales from the
 * repeated Sales records. The record's fields are looked up relative to the root, while the sales
 * go through appendRecords as in the other list answers. Without a reader the fields stay unset
 * and the sales list stays empty.
 */
#include "protocol/VLDTOGetContentsInfo.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOGetContentsInfo> VLDTOGetContentsInfo::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetContentsInfo>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    const xmlNode* root = reader->root();
    using namespace VLRecordReader;
    VLEntityContentsInfo& info = dto->m_contents;
    info.FileType = raw(*reader, root, "./FileType");
    info.Title = decoded(*reader, root, "./Title");
    info.Author = decoded(*reader, root, "./Author");
    info.Keywords = decoded(*reader, root, "./Keywords");
    info.DistributorName = decoded(*reader, root, "./DistributorName");
    info.DistributorUrl = decoded(*reader, root, "./DistributorURL");
    info.FileSize = number(*reader, root, "./FileSize");
    info.OriginalFileName = decoded(*reader, root, "./OriginalFileName");
    info.PageCount = number(*reader, root, "./PageCount");
    info.CRC32 = raw(*reader, root, "./CRC32");
    info.ContentsUrl = decoded(*reader, root, "./ContentsURL");
    info.ThumbUrl = decoded(*reader, root, "./ThumbURL");
    // The lambda fixes the third argument of sales to true, where VLDTOGetContents passes false.
    dto->appendRecords(*reader, "Sales", dto->m_SalesList,
                       [](const QNXmlReader& r, const xmlNode* n) { return sales(r, n, true); });
    return dto;
}
