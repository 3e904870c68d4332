/*
 * Sends the full form of the content records, getParamString, and parses the reply into
 * VLDTOSetContents, whose refusals the caller can read per content.
 */
#include "protocol/VLOperationSetContents.h"

#include "protocol/VLDTOSetContents.h"

VLOperationSetContents::VLOperationSetContents(const VLPRMSetContents& params, VLOperationDelegate* delegate,
                                               bool accessStaging)
    : VLMessageOperation("SetContents", params.getParamString(), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationSetContents::getResponseDto(const std::string& text)
{
    return VLDTOSetContents::initWithResultString(text);
}
