#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLDTO.h"
#include "protocol/SetContentErrorInfo.h"

// An answer listing the contents (or assignments) the server refused.
class VLDTOUpdateContentsLabel final : public VLDTO {
public:
    static std::shared_ptr<VLDTOUpdateContentsLabel> initWithResultString(const std::string& text);

    const std::vector<SetContentErrorInfo>& getErrorInfo() const { return m_ErrorInfo; }

private:
    std::vector<SetContentErrorInfo> m_ErrorInfo;
};
