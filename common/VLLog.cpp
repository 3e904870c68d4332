/*
 * Turns request and response data into trace lines for the system log, masking credential values
 * in the parameter list. Request and Response build their text only while the trace is on, then
 * hand it to Write, which checks again because it can also be called directly. No level is kept
 * here: each check asks the environment first and the preferences file second.
 */
#include "common/VLLog.h"

#include <cctype>
#include <cstdlib>
#include <plist/plist++.h>
#include <strings.h>
#include <syslog.h>

#include "common/PropertyListFile.h"
#include "common/QNUtilFile.h"

namespace VLLog {

int LogLevel()
{
    // A variable that is set but empty falls through to the file. One that isn't a number reads as
    // 0 through atoi, which turns the trace off without looking at the file.
    if (const char* value = std::getenv("VELLUM_LOGLEVEL"); value && *value)
        return std::atoi(value);
    try {
        const std::string path =
            *QNUtil::getDirPath(QNUtil::Path::UserPreferences, false, {}) + "/vellum/preferences.plist";
        auto prefs = PropertyListFile::readStringDict(path);
        if (auto found = prefs.find("LogLevel"); found != prefs.end())
            return std::atoi(found->second.c_str());
    } catch (...) {
        // No home folder: no preference.
    }
    return 0;
}

bool Enabled()
{
    return LogLevel() >= 2;
}

void Write(const std::string& location, const std::string& message)
{
    if (!Enabled())
        return;
    const std::string line = location + " [INFO]:" + message;
    ::syslog(LOG_USER | LOG_INFO, "%s", line.c_str());
}

bool IsCredential(const std::string& name)
{
    static constexpr const char* kWords[] = {"accesscode", "access_code", "password", "passwd",    "secret",
                                             "signature",  "hmac",        "token",    "credential"};
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Compared as a whole name, because as a substring "ac" would also mask names such as
    // "package".
    if (lower == "ac")
        return true;
    // Substrings are enough here, so "AccessCode" and "NewPassword2" both match once lowered.
    for (const char* word : kWords)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

std::string MaskedParameters(const Parameters& parameters)
{
    std::string out;
    for (const auto& [key, value] : parameters) {
        if (!out.empty())
            out += '&';
        out += key + "=" + (IsCredential(key) ? std::string("***") : value);
    }
    return out;
}

void Request(const std::string& location, const std::string& address, const Parameters& parameters)
{
    if (Enabled())
        Write(location, "Request = " + address + ", " + MaskedParameters(parameters) + "\n");
}

void Response(const std::string& location, const std::string& body)
{
    if (Enabled())
        Write(location, "Response = " + body + "\n");
}

std::string Location(const char* function, const char* file, int line)
{
    return std::string(function) + "(" + QNUtil::lastPathComponent(file) + ":" + std::to_string(line) + ")";
}

} // namespace VLLog
