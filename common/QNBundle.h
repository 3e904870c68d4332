#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/MessageCatalog.h"

// An application folder seen as a resource bundle: its identifier (Resources/Info.plist,
// "CFBundleIdentifier") and its strings tables, compiled gettext catalogs under
// Resources/locale/<language>/LC_MESSAGES/<table>.mo. The language comes from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG, falling back to English. Safe for concurrent use.
class QNBundle final {
public:
    explicit QNBundle(std::string path);
    QNBundle(const QNBundle&) = delete;
    QNBundle& operator=(const QNBundle&) = delete;

    // The folder that holds the running program's Resources (VellumUtil::GetResourceBundlePath: a
    // bundle that has them, the application folder, or <prefix>/share/vellum-desktop). Re-resolved
    // when that path changes.
    static std::shared_ptr<QNBundle> mainBundle();
    // The main bundle when the identifier matches it or is nullopt, else a bundle registered
    // under that identifier; nullptr when none has it.
    static std::shared_ptr<QNBundle> bundleWithIdentifier(const std::optional<std::string>& identifier);
    static void registerBundle(const std::shared_ptr<QNBundle>& bundle);

    const std::string& path() const { return m_path; }
    const std::string& identifier() const { return m_identifier; }
    // A value of Resources/Info.plist.
    std::optional<std::string> infoValue(const std::string& key) const;

    // The entry of the key in the table ("default" when empty), nullopt when there is none.
    std::optional<std::string> localizedEntry(const std::string& key, const std::string& table = {}) const;
    // The entry, else the given value when non-empty, else the key.
    std::string localizedString(const std::string& key, const std::optional<std::string>& value,
                                const std::string& table = {}) const;

    // Languages tried in order, e.g. {"ja_JP", "ja", "en"}.
    static std::vector<std::string> preferredLanguages();

private:
    const MessageCatalog& catalog(const std::string& language, const std::string& table) const;

    std::string m_path;
    std::string m_identifier;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, MessageCatalog> m_catalogs;
};
