/*
 * Requests the contents list: the constructor builds the form body and hands it to the message
 * base, and the answer's text becomes a VLDTOGetContents, whose getOffset reports the offset the
 * server sent.
 */
#include "protocol/VLOperationGetContents.h"

#include "protocol/VLDTOGetContents.h"

VLOperationGetContents::VLOperationGetContents(const std::string& userId, const std::string& accessCode,
                                               const std::string& libraryId,
                                               const std::optional<std::string>& lastSyncDate, int offset, int dataMax,
                                               VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("GetContents", body(userId, accessCode, libraryId, lastSyncDate, offset, dataMax), delegate,
                         accessStaging)
{ }

// Evaluated for the base constructor's arguments, before the object exists, so it must work from
// its parameters alone.
std::string VLOperationGetContents::body(const std::string& userId, const std::string& accessCode,
                                         const std::string& libraryId, const std::optional<std::string>& lastSyncDate,
                                         int offset, int dataMax)
{
    std::string text = accountHead(userId, accessCode, libraryId, lastSyncDate);
    // Zero means not given: offset 0 with dataMax 50 appends only "&DataMax=50".
    if (offset != 0)
        text += "&Offset=" + std::to_string(offset);
    if (dataMax != 0)
        text += "&DataMax=" + std::to_string(dataMax);
    return text;
}

std::shared_ptr<VLDTO> VLOperationGetContents::getResponseDto(const std::string& text)
{
    return VLDTOGetContents::initWithResultString(text);
}
