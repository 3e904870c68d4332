/*
 * Sends the short form of the content records and keeps the parameters, so that both a parsed
 * reply and a connection error can be tied to what was sent.
 */
#include "protocol/VLOperationUpdateContents.h"

#include "protocol/VLDTOUpdateContents.h"

// The base class is initialised before m_params, so the body is rendered from params before the
// move empties it.
VLOperationUpdateContents::VLOperationUpdateContents(VLPRMSetContents params, VLOperationDelegate* delegate,
                                                     bool accessStaging)
    : VLMessageOperation("UpdateContents", params.getParamStringforUpdate(), delegate, accessStaging),
      m_params(std::move(params))
{ }

std::shared_ptr<VLDTO> VLOperationUpdateContents::getResponseDto(const std::string& text)
{
    return VLDTOUpdateContents::initWithResultString(text, m_params);
}

std::shared_ptr<VLDTO> VLOperationUpdateContents::makeConnectionError(const std::string& status,
                                                                      const std::string& description)
{
    return VLDTOUpdateContents::connectionError(status, description, m_params);
}
