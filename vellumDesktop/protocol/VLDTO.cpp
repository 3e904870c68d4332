/*
 * Reads the common envelope of an XML answer: the root name is stored first, because the paths to
 * the other fields are built from it.
 */
#include "protocol/VLDTO.h"

#include "common/QNException.h"
#include "common/QNXmlReader.h"

VLDTO::VLDTO(std::string apiName, std::string status, std::string statusDescription)
    : m_APIName(std::move(apiName)), m_StatusDescription(std::move(statusDescription)), m_Status(std::move(status))
{ }

std::shared_ptr<VLDTO> VLDTO::initWithResultString(const std::string& text)
{
    auto dto = std::make_shared<VLDTO>();
    dto->parseEnvelope(text);
    return dto;
}

std::unique_ptr<QNXmlReader> VLDTO::parseEnvelope(const std::string& text)
{
    // Stored before parsing, so the raw text is available even when it is not XML.
    m_ResponseString = text;
    std::unique_ptr<QNXmlReader> reader;
    try {
        reader = std::make_unique<QNXmlReader>(text);
    } catch (const QNException&) {
        return nullptr;
    }
    m_APIName = reader->rootName();
    // Later matches overwrite earlier ones; with no match the field stays as it was.
    for (const auto& value : reader->xpathValues(recordPath("StatusDescription")))
        m_StatusDescription = value;
    for (const auto& value : reader->xpathValues(recordPath("Status")))
        m_Status = value;
    return reader;
}

std::string VLDTO::recordPath(const std::string& name) const
{
    // A root named Answer and the name Status give "//Answer/Status".
    return "//" + m_APIName.value_or(std::string()) + "/" + name;
}
