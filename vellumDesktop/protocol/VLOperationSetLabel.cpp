/*
 * Sends labels under one API name from two parameter types; the type passed selects the
 * constructor and with it the key of the label IDs.
 */
#include "protocol/VLOperationSetLabel.h"

#include "protocol/VLDTOSetLabel.h"

VLOperationSetLabel::VLOperationSetLabel(const VLPRMSetLabel& params, VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("SetLabel", params.getParamString(), delegate, accessStaging)
{ }

// A list goes out with "LabelID1", "LabelID2" and so on, where the other constructor sends "ID1".
VLOperationSetLabel::VLOperationSetLabel(const VLPRMUpdateLabel& params, VLOperationDelegate* delegate,
                                         bool accessStaging)
    : VLMessageOperation("SetLabel", params.getParamString(), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationSetLabel::getResponseDto(const std::string& text)
{
    return VLDTOSetLabel::initWithResultString(text);
}
