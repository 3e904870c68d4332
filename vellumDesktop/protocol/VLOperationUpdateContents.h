#pragma once
#include <memory>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMSetContents.h"

// UpdateContents: last access, last change and deletion of known contents. The parameters sent
// travel with the answer, also with a failed one, so a caller can queue them.
class VLOperationUpdateContents final : public VLMessageOperation {
public:
    VLOperationUpdateContents(VLPRMSetContents params, VLOperationDelegate* delegate = nullptr,
                              bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
    std::shared_ptr<VLDTO> makeConnectionError(const std::string& status, const std::string& description) override;

private:
    VLPRMSetContents m_params;
};
