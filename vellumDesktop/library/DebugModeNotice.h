#pragma once
#include <optional>
#include <string>

// Debug mode (the ".debug" marker beside the application folder) sends the web-library messages
// to the staging server over plain HTTP and stays on. Every front end shows it, so that nobody
// works in clear text without knowing: the window in its title, vellumctl in its library lines.
class DebugModeNotice final {
public:
    // The localized notice ("VLTitleDebugMode") when this library is in debug mode or its marker
    // exists (start-up will switch it on), else nullopt.
    static std::optional<std::string> Text();
    // The window title: the application name, followed by the notice in debug mode.
    static std::string WindowTitle(const std::string& appName);
};
