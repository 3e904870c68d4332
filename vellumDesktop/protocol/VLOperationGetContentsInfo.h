#pragma once
#include <memory>
#include <optional>
#include <string>

#include "VLMessageOperation.h"
#include "VLPRMLabels.h"
// GetContentsInfo: the store's record of one publication.
class VLOperationGetContentsInfo final : public VLMessageOperation {
public:
    VLOperationGetContentsInfo(const VLPRMGetContentsInfo& params, VLOperationDelegate* delegate = nullptr, bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
