/*
 * Declares the operation for changed labels; it shares VLPRMUpdateLabel with SetLabel, so a change
 * to that struct's text affects both calls.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMLabels.h"
// UpdateLabel: renamed or deleted labels.
class VLOperationUpdateLabel final : public VLMessageOperation {
public:
    VLOperationUpdateLabel(const VLPRMUpdateLabel& params, VLOperationDelegate* delegate = nullptr,
                           bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
