/*
 * Parses the answer to a label assignment message, collecting its Error records with contentError;
 * without a reader the list stays empty.
 */
#include "protocol/VLDTOUpdateContentsLabel.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOUpdateContentsLabel> VLDTOUpdateContentsLabel::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOUpdateContentsLabel>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Error", dto->m_ErrorInfo, VLRecordReader::contentError);
    return dto;
}
