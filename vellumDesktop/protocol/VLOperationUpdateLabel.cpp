/*
 * Sends changed labels under "UpdateLabel", with the same body that SetLabel uses for a list, and
 * parses the reply into VLDTOUpdateLabel.
 */
#include "protocol/VLOperationUpdateLabel.h"

#include "protocol/VLDTOUpdateLabel.h"

VLOperationUpdateLabel::VLOperationUpdateLabel(const VLPRMUpdateLabel& params, VLOperationDelegate* delegate,
                                               bool accessStaging)
    : VLMessageOperation("UpdateLabel", params.getParamString(), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationUpdateLabel::getResponseDto(const std::string& text)
{
    return VLDTOUpdateLabel::initWithResultString(text);
}
