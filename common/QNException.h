#pragma once
#include <cstdint>
#include <string>

#include "common/FrameworkException.h"

// Exception names in use; the name tells which layer failed.
namespace QNExceptionName {
inline constexpr const char* kDesktop = "VellumDesktopException";
inline constexpr const char* kDataBase = "VellumDataBaseException";
inline constexpr const char* kHttp = "QNEXHttpException";
inline constexpr const char* kURLConnect = "QNURLConnectException";
inline constexpr const char* kXml = "QNEXXmlException";
inline constexpr const char* kOSError = "QNOSErrorException";
inline constexpr const char* kInvalidParam = "QNInvalidParam";
inline constexpr const char* kCancel = "QNCancel";
inline constexpr const char* kFileHandle = "QNFileHandleException";
} // namespace QNExceptionName

// The one error type of the system: a framework exception with a 32-bit code.
class QNException : public FrameworkException {
public:
    QNException(std::string name, std::int32_t code, std::string reason, QNUserInfo userInfo = {});
    QNException(std::string name, std::string reason) : QNException(std::move(name), 0, std::move(reason)) { }

    std::int32_t code() const noexcept { return m_code; }
    bool isCancel() const noexcept { return name() == QNExceptionName::kCancel; }

    // "<text>\n----------\nException: <name><code>\n" plus the extra information, if any, in
    // strings-file notation. The text is the catalog entry "<name><code>", else the reason.
    std::string localizedDesc(const std::optional<std::string>& bundleId = std::nullopt) const override;

private:
    std::int32_t m_code = 0;
};
