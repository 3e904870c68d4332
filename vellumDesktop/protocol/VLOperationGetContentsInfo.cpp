/*
 * Binds the "GetContentsInfo" call to its parameter text and to the DTO type that callers later
 * test for with dynamic_pointer_cast.
 */
#include "protocol/VLOperationGetContentsInfo.h"

#include "protocol/VLDTOGetContentsInfo.h"

// The body is rendered during construction, so later changes to params do not reach the request.
VLOperationGetContentsInfo::VLOperationGetContentsInfo(const VLPRMGetContentsInfo& params,
                                                       VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("GetContentsInfo", params.getParamString(), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationGetContentsInfo::getResponseDto(const std::string& text)
{
    return VLDTOGetContentsInfo::initWithResultString(text);
}
