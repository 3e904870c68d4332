/*
 * Parses the answer to a label update, collecting its Error records with labelError; without a
 * reader the error list gains nothing.
 */
#include "protocol/VLDTOUpdateLabel.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOUpdateLabel> VLDTOUpdateLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOUpdateLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Error", dto->m_ErrorInfo, VLRecordReader::labelError);
    return dto;
}
