#include "VLDTOSetContents.h"

#include "VLRecordReader.h"

std::shared_ptr<VLDTOSetContents> VLDTOSetContents::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOSetContents>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Error")))
        dto->m_ErrorInfo.push_back(VLRecordReader::contentError(*reader, node));
    return dto;
}
