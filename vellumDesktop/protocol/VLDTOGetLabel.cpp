/*
 * Parses a label list answer: the envelope first, then the Label records; without a reader the
 * list stays empty.
 */
#include "protocol/VLDTOGetLabel.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOGetLabel> VLDTOGetLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOGetLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Label", dto->m_LabelList, VLRecordReader::label);
    return dto;
}
