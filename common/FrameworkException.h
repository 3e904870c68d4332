#pragma once
#include <exception>
#include <optional>
#include <string>

#include "common/QNTypes.h"

// The base error type: a name that tells which layer failed, a reason, and optional extra
// information. QNException adds a numeric code; anything thrown in this system derives from it.
class FrameworkException : public std::exception {
public:
    FrameworkException(std::string name, std::string reason, QNUserInfo userInfo = {});

    const std::string& name() const noexcept { return m_name; }
    const std::string& reason() const noexcept { return m_reason; }
    const QNUserInfo& userInfo() const noexcept { return m_userInfo; }
    const char* what() const noexcept override { return m_reason.c_str(); }

    // The text shown to a user: the localized text for this error (or the reason when the
    // catalog of the bundle has none), a rule, and the exception's name. Never fails.
    virtual std::string localizedDesc(const std::optional<std::string>& bundleId = std::nullopt) const;

    // Shows the error through the current AlertPresenter under the localized title; a
    // cancellation ("QNCancel") shows nothing. Returns when the user has dismissed it.
    void alertPanel(const std::optional<std::string>& bundleId, const std::string& titleKey) const;

protected:
    // The localized text, or the reason when the bundle or the key is missing.
    std::string localizedText(const std::optional<std::string>& bundleId, const std::string& key) const;

private:
    std::string m_name;
    std::string m_reason;
    QNUserInfo m_userInfo;
};
