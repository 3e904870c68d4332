#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/VLEntityLabel.h"

// The label list answer (the list is always present, possibly empty).
class VLDTOGetLabel final : public VLDTO {
public:
    static std::shared_ptr<VLDTOGetLabel> initWithResultString(const std::string& text);

    const std::vector<VLEntityLabel>& getLabelList() const { return m_LabelList; }

private:
    std::vector<VLEntityLabel> m_LabelList;
};
