#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/QNXmlReader.h"

// The answer envelope every message shares: the root element's name, a status code (always
// compared as text) and a description. An answer that is not XML gives an envelope with none of
// them, never an error.
class VLDTO {
public:
    VLDTO() = default;
    // A locally made envelope ("ConnectionError" and the like).
    VLDTO(std::string apiName, std::string status, std::string statusDescription);
    virtual ~VLDTO() = default;

    // Parses an answer: APIName = root name, Status / StatusDescription = the last such element.
    static std::shared_ptr<VLDTO> initWithResultString(const std::string& text);

    const std::optional<std::string>& getAPIName() const { return m_APIName; }
    const std::optional<std::string>& getStatus() const { return m_Status; }
    const std::optional<std::string>& getStatusDescription() const { return m_StatusDescription; }
    const std::string& getResponseXML() const { return m_ResponseString; }
    void setAPIName(std::string value) { m_APIName = std::move(value); }
    void setStatus(std::string value) { m_Status = std::move(value); }
    void setStatusDescription(std::string value) { m_StatusDescription = std::move(value); }

    // Whether this object stands for an exchange that produced no answer.
    bool isConnectionError() const { return m_connectionError; }
    void markConnectionError() { m_connectionError = true; }

    // Whether the status is exactly this code (a missing status equals nothing).
    bool hasStatus(const char* code) const { return m_Status && *m_Status == code; }

protected:
    // Fills the envelope from the text; returns the parsed document for the subclass's own
    // records, or nullptr when the text is not XML.
    std::unique_ptr<QNXmlReader> parseEnvelope(const std::string& text);

    // "//<APIName>/<name>"
    std::string recordPath(const std::string& name) const;
    // Appends one record per "//<APIName>/<name>" element, read by `read`, in document order.
    template <typename Record, typename Read>
    void appendRecords(const QNXmlReader& reader, const std::string& name, std::vector<Record>& list, Read read) const
    {
        for (const xmlNode* node : reader.xpathNodes(recordPath(name)))
            list.push_back(read(reader, node));
    }

private:
    std::optional<std::string> m_APIName;
    std::optional<std::string> m_StatusDescription;
    std::optional<std::string> m_Status;
    std::string m_ResponseString;
    bool m_connectionError = false;
};
