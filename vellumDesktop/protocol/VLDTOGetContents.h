#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/VLEntityContentsInfo.h"
#include "protocol/VLEntitySales.h"

// The contents list answer: new and changed contents, their sales, the next offset and the server's date.
class VLDTOGetContents final : public VLDTO {
public:
    static std::shared_ptr<VLDTOGetContents> initWithResultString(const std::string& text);

    // A list is absent (not merely empty) when the answer holds no element of its kind.
    const std::optional<std::vector<VLEntityContentsInfo>>& getContentsNewList() const { return m_ContentsNewList; }
    const std::optional<std::vector<VLEntityContentsInfo>>& getContentsUpdateList() const
    {
        return m_ContentsUpdateList;
    }
    const std::optional<std::vector<VLEntitySales>>& getSalesList() const { return m_SalesList; }
    std::int64_t getOffset() const { return m_offset; }
    const std::optional<std::string>& getLastSyncDate() const { return m_lastSyncDate; }

private:
    std::optional<std::vector<VLEntityContentsInfo>> m_ContentsNewList;
    std::optional<std::vector<VLEntityContentsInfo>> m_ContentsUpdateList;
    std::optional<std::vector<VLEntitySales>> m_SalesList;
    std::int64_t m_offset = 0;
    std::optional<std::string> m_lastSyncDate;
};
