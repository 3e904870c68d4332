/*
 * Builds the sales query from the same account head as the label query; only the API name and the
 * reply's DTO type differ.
 */
#include "protocol/VLOperationGetSales.h"

#include "protocol/VLDTOGetSales.h"

// accountHead runs before the base class is constructed, so it must not read members.
VLOperationGetSales::VLOperationGetSales(const std::string& userId, const std::string& accessCode,
                                         const std::string& libraryId, const std::optional<std::string>& lastSyncDate,
                                         VLOperationDelegate* delegate, bool accessStaging)
    : VLMessageOperation("GetSales", accountHead(userId, accessCode, libraryId, lastSyncDate), delegate, accessStaging)
{ }

std::shared_ptr<VLDTO> VLOperationGetSales::getResponseDto(const std::string& text)
{
    return VLDTOGetSales::initWithResultString(text);
}
