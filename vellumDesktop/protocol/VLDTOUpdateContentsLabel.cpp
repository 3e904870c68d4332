#include "VLDTOUpdateContentsLabel.h"

#include "VLRecordReader.h"

std::shared_ptr<VLDTOUpdateContentsLabel> VLDTOUpdateContentsLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOUpdateContentsLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Error")))
        dto->m_ErrorInfo.push_back(VLRecordReader::contentError(*reader, node));
    return dto;
}
