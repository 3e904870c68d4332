#include "VLDTOGetLabel.h"

#include "VLRecordReader.h"

std::shared_ptr<VLDTOGetLabel> VLDTOGetLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    for (const xmlNode* node : reader->xpathNodes(dto->recordPath("Label")))
        dto->m_LabelList.push_back(VLRecordReader::label(*reader, node));
    return dto;
}
