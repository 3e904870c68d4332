/*
 * Declares a sales query that takes its account values one by one rather than as a parameter
 * struct, and leaves the exchange to the base class.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"

// GetSales: the sales changed since the date (all without one).
class VLOperationGetSales final : public VLMessageOperation {
public:
    VLOperationGetSales(const std::string& userId, const std::string& accessCode, const std::string& libraryId,
                        const std::optional<std::string>& lastSyncDate, VLOperationDelegate* delegate = nullptr,
                        bool accessStaging = false);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
