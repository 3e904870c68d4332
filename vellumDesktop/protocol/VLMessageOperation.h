#pragma once
#include <string>

#include "protocol/VLOperation.h"

// A message to the web-library server: POST /Vellum/<apiName>; when the answer has arrived, its
// text becomes the message's response object.
class VLMessageOperation : public VLOperation {
public:
    const std::string& apiName() const { return m_apiName; }

protected:
    VLMessageOperation(std::string apiName, const std::string& body, VLOperationDelegate* delegate, bool staging);
    void connectionDidFinishLoading() override;
    // "UserID=..&AccessCode=..&LibraryID=..", then "&LastSyncDate=.." when a date is given.
    static std::string accountHead(const std::string& userId, const std::string& accessCode,
                                   const std::string& libraryId, const std::optional<std::string>& lastSyncDate);

private:
    std::string m_apiName;
};
