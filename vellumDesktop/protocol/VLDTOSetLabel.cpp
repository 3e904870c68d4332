/*
 * Parses a label message's answer, collecting its Error records with labelError; without a reader
 * the list stays empty.
 */
#include "protocol/VLDTOSetLabel.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOSetLabel> VLDTOSetLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOSetLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Error", dto->m_ErrorInfo, VLRecordReader::labelError);
    return dto;
}
