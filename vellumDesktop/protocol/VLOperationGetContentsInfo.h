/*
 * Pairs a parameter struct that renders its own body with an override that parses the reply; the
 * exchange itself comes from the base class.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMLabels.h"
// GetContentsInfo: the store's record of one publication.
class VLOperationGetContentsInfo final : public VLMessageOperation {
public:
    VLOperationGetContentsInfo(const VLPRMGetContentsInfo& params, VLOperationDelegate* delegate = nullptr,
                               bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
