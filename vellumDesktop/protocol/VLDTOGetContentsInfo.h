#pragma once
#include <memory>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/VLEntityContentsInfo.h"
#include "protocol/VLEntitySales.h"

// The store's record of one publication and its sales (both always present).
class VLDTOGetContentsInfo final : public VLDTO {
public:
    static std::shared_ptr<VLDTOGetContentsInfo> initWithResultString(const std::string& text);

    const VLEntityContentsInfo& getResContentsInfo() const { return m_contents; }
    const std::vector<VLEntitySales>& getSalesList() const { return m_SalesList; }

private:
    VLEntityContentsInfo m_contents;
    std::vector<VLEntitySales> m_SalesList;
};
