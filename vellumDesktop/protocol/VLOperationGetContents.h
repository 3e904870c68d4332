/*
 * Declares a request for contents in pages: the caller picks the offset and the page size, and the
 * override turns the reply text into a DTO.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLMessageOperation.h"

// GetContents: one page of the contents new to this library or changed since the date.
class VLOperationGetContents final : public VLMessageOperation {
public:
    VLOperationGetContents(const std::string& userId, const std::string& accessCode, const std::string& libraryId,
                           const std::optional<std::string>& lastSyncDate, int offset, int dataMax,
                           VLOperationDelegate* delegate = nullptr, bool accessStaging = false);

    // Static, so it needs no object and can be called while the base class is still being
    // constructed.
    static std::string body(const std::string& userId, const std::string& accessCode, const std::string& libraryId,
                            const std::optional<std::string>& lastSyncDate, int offset, int dataMax);

protected:
    std::shared_ptr<VLDTO> getResponseDto(const std::string& text) override;
};
