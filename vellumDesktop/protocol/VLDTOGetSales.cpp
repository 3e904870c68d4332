#include "VLDTOGetSales.h"

#include "VLRecordReader.h"

std::shared_ptr<VLDTOGetSales> VLDTOGetSales::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetSales>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Sales")))
        dto->m_SalesList.push_back(VLRecordReader::sales(*reader, node, true));
    return dto;
}
