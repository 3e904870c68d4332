/*
 * Sends the label assignments as numbered pairs and parses the reply into
 * VLDTOUpdateContentsLabel, the type a caller must see before it counts the message as delivered.
 */
#include "protocol/VLOperationUpdateContentsLabel.h"

#include "protocol/VLDTOUpdateContentsLabel.h"

VLOperationUpdateContentsLabel::VLOperationUpdateContentsLabel(const VLPRMUpdateContentsLabel& params,
                                                               VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("UpdateContentsLabel", params.getParamString(), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationUpdateContentsLabel::getResponseDto(const std::string& text)
{
    return VLDTOUpdateContentsLabel::initWithResultString(text);
}
