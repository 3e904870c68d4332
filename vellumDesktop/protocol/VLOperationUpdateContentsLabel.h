/*
 * Declares the operation for label assignments; its parameters hold the library and access code
 * but no user, unlike those of the label operations.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMLabels.h"
// UpdateContentsLabel: which label each content is filed under.
class VLOperationUpdateContentsLabel final : public VLMessageOperation {
public:
    VLOperationUpdateContentsLabel(const VLPRMUpdateContentsLabel& params, VLOperationDelegate* delegate = nullptr,
                                   bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
