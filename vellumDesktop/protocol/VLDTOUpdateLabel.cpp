#include "VLDTOUpdateLabel.h"

#include "VLRecordReader.h"

std::shared_ptr<VLDTOUpdateLabel> VLDTOUpdateLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOUpdateLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Error")))
        dto->m_ErrorInfo.push_back(VLRecordReader::labelError(*reader, node));
    return dto;
}
