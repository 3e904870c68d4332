#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/SetLabelErrorInfo.h"

// A label message's answer: the labels the server refused.
class VLDTOSetLabel final : public VLDTO {
public:
    static std::shared_ptr<VLDTOSetLabel> initWithResultString(const std::string& text);

    const std::vector<SetLabelErrorInfo>& getErrorInfo() const { return m_ErrorInfo; }

private:
    std::vector<SetLabelErrorInfo> m_ErrorInfo;
};
