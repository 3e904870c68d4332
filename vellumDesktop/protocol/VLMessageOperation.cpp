/*
 * Carries a message to the server: the constructor builds the request, the base class runs the
 * exchange, and the collected text then goes through getResponseDto to the delegate.
 */
#include "protocol/VLMessageOperation.h"

#include "protocol/VLFormEncoding.h"

VLMessageOperation::VLMessageOperation(std::string apiName, const std::string& body, VLOperationDelegate* delegate,
                                       bool staging)
    : VLOperation(delegate), m_apiName(std::move(apiName))
{
    buildMessageRequest(m_apiName, body, staging);
}

void VLMessageOperation::connectionDidFinishLoading()
{
    responseDTO(getResponseDto(resultText()));
}

std::string VLMessageOperation::accountHead(const std::string& userId, const std::string& accessCode,
                                            const std::string& libraryId,
                                            const std::optional<std::string>& lastSyncDate)
{
    using VLFormEncoding::raw;
    std::string body = "UserID=" + raw(userId) + "&AccessCode=" + raw(accessCode) + "&LibraryID=" + raw(libraryId);
    // An empty date counts as a missing one, so the field is left out rather than sent blank.
    if (lastSyncDate && !lastSyncDate->empty())
        body += "&LastSyncDate=" + raw(*lastSyncDate);
    return body;
}
