/*
 * Turns an error into text for the user and shows it. The exception's name doubles as the key into
 * the bundle's catalog, and the reason stands in when the lookup finds nothing.
 */
#include "common/FrameworkException.h"

#include "common/AlertPresenter.h"
#include "common/QNBundle.h"
#include "common/QNException.h"

FrameworkException::FrameworkException(std::string name, std::string reason, QNUserInfo userInfo)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_userInfo(std::move(userInfo))
{ }

std::string FrameworkException::localizedText(const std::optional<std::string>& bundleId, const std::string& key) const
{
    auto bundle = QNBundle::bundleWithIdentifier(bundleId);
    if (!bundle)
        return m_reason;
    return bundle->localizedEntry(key).value_or(m_reason);
}

std::string FrameworkException::localizedDesc(const std::optional<std::string>& bundleId) const
{
    return localizedText(bundleId, m_name) + "\n----------\nException: " + m_name + "\n";
}

void FrameworkException::alertPanel(const std::optional<std::string>& bundleId, const std::string& titleKey) const
{
    if (m_name == QNExceptionName::kCancel)
        return;
    // Stays empty without a bundle; the alert is shown all the same.
    std::optional<std::string> title;
    if (auto bundle = QNBundle::bundleWithIdentifier(bundleId))
        title = bundle->localizedString(titleKey, std::nullopt);
    // localizedDesc is virtual, so a derived class's own text appears here.
    AlertPresenter::current()->showAlert(title, localizedDesc(bundleId));
}
