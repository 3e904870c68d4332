/*
 * Parses a sales list answer: the envelope first, then the Sales records through appendRecords;
 * without a reader the list stays empty.
 */
#include "protocol/VLDTOGetSales.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOGetSales> VLDTOGetSales::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetSales>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Sales", dto->m_SalesList,
                       [](const QNXmlReader& r, const xmlNode* n) { return VLRecordReader::sales(r, n, true); });
    return dto;
}
