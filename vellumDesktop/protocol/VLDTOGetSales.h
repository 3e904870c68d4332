#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/VLEntitySales.h"

// The sales list answer (the list is always present, possibly empty).
class VLDTOGetSales final : public VLDTO {
public:
    static std::shared_ptr<VLDTOGetSales> initWithResultString(const std::string& text);

    const std::vector<VLEntitySales>& getSalesList() const { return m_SalesList; }

private:
    std::vector<VLEntitySales> m_SalesList;
};
