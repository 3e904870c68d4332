/*
 * Declares the operation that sends a VLPRMSetContents in its full form; UpdateContents takes the
 * same struct but sends fewer fields of each record.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"
#include "protocol/VLPRMSetContents.h"
// SetContents: registers contents the server does not know yet.
class VLOperationSetContents final : public VLMessageOperation {
public:
    VLOperationSetContents(const VLPRMSetContents& params, VLOperationDelegate* delegate = nullptr,
                           bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
