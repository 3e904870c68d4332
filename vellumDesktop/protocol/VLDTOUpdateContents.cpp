/*
 * Pairs an answer, or a failed exchange, with the parameters that were sent. Delivery is judged in
 * two steps: the message as a whole must be accepted, then the download ID must be missing from
 * the refused records.
 */
#include "protocol/VLDTOUpdateContents.h"

#include "protocol/VLRecordReader.h"

std::shared_ptr<VLDTOUpdateContents> VLDTOUpdateContents::initWithResultString(const std::string& text,
                                                                               VLPRMSetContents sent)
{
    auto dto = std::make_shared<VLDTOUpdateContents>();
    // Stored before parsing, so an answer that gives no reader still carries what was sent.
    dto->m_RequestParam = std::move(sent);
    auto reader = dto->parseEnvelope(text);
    if (!reader)
        return dto;
    dto->appendRecords(*reader, "Error", dto->m_ErrorInfo, VLRecordReader::contentError);
    return dto;
}

std::shared_ptr<VLDTOUpdateContents>
VLDTOUpdateContents::connectionError(const std::string& status, const std::string& description, VLPRMSetContents sent)
{
    auto dto = std::make_shared<VLDTOUpdateContents>();
    dto->setAPIName("ConnectionError");
    dto->setStatus(status);
    dto->setStatusDescription(description);
    dto->m_RequestParam = std::move(sent);
    dto->markConnectionError();
    return dto;
}

bool VLDTOUpdateContents::isAccepted() const
{
    return !isConnectionError() && getAPIName() == std::optional<std::string>("UpdateContents") &&
           (hasStatus(kAccepted) || hasStatus(kSomeRefused));
}

bool VLDTOUpdateContents::isDelivered(const std::string& downloadId) const
{
    // Without this check, a failed exchange with its empty error list would look like a full
    // delivery.
    if (!isAccepted())
        return false;
    // Only refused IDs are searched, so an ID that was not sent also gives true.
    for (const auto& refused : m_ErrorInfo)
        if (refused.DownloadID == downloadId)
            return false;
    return true;
}
