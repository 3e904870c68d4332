/*
 * Parses a contents message's answer, collecting its Error records as refused contents; without a
 * reader the error list gains nothing.
 */
#include "protocol/VLDTOSetContents.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOSetContents> VLDTOSetContents::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTOSetContents>();
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Error", dto->m_ErrorInfo, VLRecordReader::contentError);
    return dto;
}
