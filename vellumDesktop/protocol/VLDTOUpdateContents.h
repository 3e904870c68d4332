#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SetContentErrorInfo.h"
#include "VLDTO.h"
#include "VLPRMSetContents.h"

// The UpdateContents answer (or its failure): refused records and the parameters that were sent.
class VLDTOUpdateContents final : public VLDTO {
public:
    static std::shared_ptr<VLDTOUpdateContents> initWithResultString(const std::string& text, VLPRMSetContents sent);
    // A failed exchange that still carries what was sent.
    static std::shared_ptr<VLDTOUpdateContents> connectionError(const std::string& status, const std::string& description,
                                                                VLPRMSetContents sent);

    const std::vector<SetContentErrorInfo>& getErrorInfo() const { return m_ErrorInfo; }
    const VLPRMSetContents& getRequestParam() const { return m_RequestParam; }

private:
    std::vector<SetContentErrorInfo> m_ErrorInfo;
    VLPRMSetContents m_RequestParam;
};
