/*
 * Finds translated strings and Info.plist values in application folders. A lookup asks
 * preferredLanguages for an ordered list, then tries one catalog per language until an entry turns
 * up, with the given value and finally the key as fallback. Catalogs are loaded on first use and
 * kept per bundle under m_mutex, while g_registryMutex guards the main bundle and the registered
 * ones shared by the whole process.
 */
#include "common/QNBundle.h"

#include <cstdlib>

#include "common/CustomFile.h"
#include "common/PropertyListFile.h"
#include "common/VellumUtilLayout.h"

namespace {

std::mutex g_registryMutex;
std::shared_ptr<QNBundle> g_main;
std::vector<std::shared_ptr<QNBundle>> g_registered;

void addLanguage(std::vector<std::string>& out, std::string name)
{
    // "ja_JP.UTF-8@variant" -> "ja_JP", then "ja"
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return;
    // Drops repeats, so en_US followed by the closing "en" gives en_US, en and no second en.
    auto push = [&](const std::string& language) {
        for (const auto& known : out)
            if (known == language)
                return;
        out.push_back(language);
    };
    push(name);
    if (auto underscore = name.find('_'); underscore != std::string::npos)
        push(name.substr(0, underscore));
}

} // namespace

QNBundle::QNBundle(std::string path) : m_path(std::move(path))
{
    m_identifier = infoValue("CFBundleIdentifier").value_or(std::string());
    if (m_identifier.empty())
        m_identifier = CustomFile::GetProductIdentifier();
}

std::shared_ptr<QNBundle> QNBundle::mainBundle()
{
    const std::string path = VellumUtil::GetResourceBundlePath();
    // The bundle is built with the lock held and the mutex isn't recursive, so nothing the
    // constructor calls may ask for mainBundle(). Callers holding the former bundle keep it alive
    // through their shared_ptr.
    std::lock_guard lock(g_registryMutex);
    if (!g_main || g_main->path() != path)
        g_main = std::make_shared<QNBundle>(path);
    return g_main;
}

std::shared_ptr<QNBundle> QNBundle::bundleWithIdentifier(const std::optional<std::string>& identifier)
{
    // Called before the lock below is taken, because mainBundle locks the same mutex.
    auto main = mainBundle();
    if (!identifier || *identifier == main->identifier())
        return main;
    std::lock_guard lock(g_registryMutex);
    // The earliest registration wins when several share an identifier.
    for (const auto& bundle : g_registered)
        if (bundle->identifier() == *identifier)
            return bundle;
    return nullptr;
}

void QNBundle::registerBundle(const std::shared_ptr<QNBundle>& bundle)
{
    std::lock_guard lock(g_registryMutex);
    g_registered.push_back(bundle);
}

std::optional<std::string> QNBundle::infoValue(const std::string& key) const
{
    auto info = PropertyListFile::readStringDict(m_path + "/Resources/Info.plist");
    auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> QNBundle::preferredLanguages()
{
    std::vector<std::string> out;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string all = list;
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t colon = all.find(':', start);
            addLanguage(out, all.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    // Only the first variable that is set and non-empty counts, even when it names no language:
    // without LANGUAGE, LC_ALL=C with LANG=ja_JP leaves just "en".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            addLanguage(out, value);
            break;
        }
    }
    addLanguage(out, "en");
    return out;
}

const MessageCatalog& QNBundle::catalog(const std::string& language, const std::string& table) const
{
    const std::string key = language + "/" + table;
    std::lock_guard lock(m_mutex);
    auto found = m_catalogs.find(key);
    // A missing file gives an empty catalog that is kept as well, so a file added later isn't
    // noticed. The reference may outlive the lock because std::map never moves its elements and
    // nothing here erases them.
    if (found == m_catalogs.end())
        found = m_catalogs
                    .emplace(key, MessageCatalog::load(m_path + "/Resources/locale/" + language + "/LC_MESSAGES/" +
                                                       table + ".mo"))
                    .first;
    return found->second;
}

std::optional<std::string> QNBundle::localizedEntry(const std::string& key, const std::string& table) const
{
    const std::string name = table.empty() ? "default" : table;
    for (const auto& language : preferredLanguages())
        if (auto text = catalog(language, name).lookup(key))
            return text;
    return std::nullopt;
}

std::string QNBundle::localizedString(const std::string& key, const std::optional<std::string>& value,
                                      const std::string& table) const
{
    if (auto text = localizedEntry(key, table))
        return *text;
    if (value && !value->empty())
        return *value;
    return key;
}
