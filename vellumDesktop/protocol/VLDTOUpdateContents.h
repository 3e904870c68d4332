#pragma once
#include <memory>
#include <string>
#include <vector>

#include "protocol/SetContentErrorInfo.h"
#include "protocol/VLDTO.h"
#include "protocol/VLPRMSetContents.h"
#include "common/WebLibVocabulary.h"

// The UpdateContents answer (or its failure): refused records and the parameters that were sent.
class VLDTOUpdateContents final : public VLDTO {
public:
    static std::shared_ptr<VLDTOUpdateContents> initWithResultString(const std::string& text, VLPRMSetContents sent);
    // A failed exchange that still carries what was sent.
    static std::shared_ptr<VLDTOUpdateContents> connectionError(const std::string& status,
                                                                const std::string& description, VLPRMSetContents sent);

    const std::vector<SetContentErrorInfo>& getErrorInfo() const { return m_ErrorInfo; }
    // Whether the server took the message: an UpdateContents answer with status "15000" (all
    // accepted) or "15001" (the records in getErrorInfo refused). An error page, a body that is
    // no such answer or a refusal of the whole message is not.
    bool isAccepted() const;
    // Whether the record of that download ID reached the server: the message was accepted and
    // the record is not among the refused.
    bool isDelivered(const std::string& downloadId) const;

    static constexpr const char* kAccepted = WebLibStatus::kUpdateContentsOk;
    static constexpr const char* kSomeRefused = WebLibStatus::kUpdateContentsSomeRefused;
    const VLPRMSetContents& getRequestParam() const { return m_RequestParam; }

private:
    std::vector<SetContentErrorInfo> m_ErrorInfo;
    VLPRMSetContents m_RequestParam;
};
