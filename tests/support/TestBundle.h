#pragma once
#include <map>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"

// A throw-away application folder made the current bundle (VELLUM_BUNDLE), with a user
// configuration folder of its own (XDG_CONFIG_HOME, HOME), an Info.plist and optionally a
// compiled "default" strings table and a custom.plist.
class TestBundle final {
public:
    TestBundle();
    const std::string& path() const { return m_dir.path(); }
    std::string configHome() const { return m_dir.path() + "/xdg"; }
    // Compiles the entries into Resources/locale/<language>/LC_MESSAGES/<table>.mo with msgfmt.
    void addStrings(const std::map<std::string, std::string>& entries, const std::string& table = "default",
                    const std::string& language = "en") const;
    // Writes Resources/custom.plist with string values.
    void writeCustom(const std::map<std::string, std::string>& values) const;
    void writeFile(const std::string& relativePath, const std::string& bytes) const;

private:
    ScopedTempDir m_dir;
    ScopedEnv m_bundle;
    ScopedEnv m_config;
    ScopedEnv m_home;
    ScopedEnv m_language;
};
