#pragma once
#include <string>
#include <utility>
#include <vector>

// The request/response trace. Lines go to the system log when the per-user "LogLevel" is 2 or
// more ($VELLUM_LOGLEVEL, else "LogLevel" in $XDG_CONFIG_HOME/vellum/preferences.plist).
// Safe from any thread.
namespace VLLog {

using Parameters = std::vector<std::pair<std::string, std::string>>;

int LogLevel();
bool Enabled();
// Writes "<location> [INFO]:<message>".
void Write(const std::string& location, const std::string& message);
// "Request = <address>, <parameters>\n" with every credential's value replaced by "***".
void Request(const std::string& location, const std::string& address, const Parameters& parameters);
// "Response = <body>\n"
void Response(const std::string& location, const std::string& body);

// The parameters as "key=value&..." text, credentials masked.
std::string MaskedParameters(const Parameters& parameters);
// Whether a parameter name holds a credential ("AccessCode", passwords, secrets, signatures).
bool IsCredential(const std::string& name);
// "function(file:line)"
std::string Location(const char* function, const char* file, int line);

} // namespace VLLog

#define VLLOG_LOCATION() ::VLLog::Location(__func__, __FILE__, __LINE__)
