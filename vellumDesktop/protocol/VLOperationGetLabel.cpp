/*
 * Builds the label query from the account values and the optional sync date, and parses the reply
 * into VLDTOGetLabel.
 */
#include "protocol/VLOperationGetLabel.h"

#include "protocol/VLDTOGetLabel.h"

// accountHead is evaluated before the base class is constructed, so it must not depend on object
// state.
VLOperationGetLabel::VLOperationGetLabel(const std::string& userId, const std::string& accessCode,
                                         const std::string& libraryId, const std::optional<std::string>& lastSyncDate,
                                         VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("GetLabel", accountHead(userId, accessCode, libraryId, lastSyncDate), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationGetLabel::getResponseDto(const std::string& text)
{
    return VLDTOGetLabel::initWithResultString(text);
}
