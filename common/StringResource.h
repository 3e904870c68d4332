#pragma once
#include <string>

// Localized texts built from the application name ("AppName" of the "Custom" table).
class StringResource final {
public:
    static std::string getAppName();
    static std::string getVLUpdateCheck1();
    static std::string getMenuQuitApp();
    static std::string getMenuAboutApp();

private:
    static std::string formatWithAppName(const std::string& key);
};
