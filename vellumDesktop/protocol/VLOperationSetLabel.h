#pragma once
#include <memory>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMLabels.h"

// SetLabel: registers labels. One label travels keyed "ID<n>", a list keyed "LabelID<n>".
class VLOperationSetLabel final : public VLMessageOperation {
public:
    VLOperationSetLabel(const VLPRMSetLabel& params, VLOperationDelegate* delegate = nullptr,
                        bool accessStaging = false);
    VLOperationSetLabel(const VLPRMUpdateLabel& params, VLOperationDelegate* delegate = nullptr,
                        bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
