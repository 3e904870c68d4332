#pragma once
#include <optional>
#include <string>

// The access code in the user's keyring through the freedesktop Secret Service (libsecret): one
// item per library, found by the library ID. Used only when the session already runs a D-Bus
// (DBUS_SESSION_BUS_ADDRESS) whose Secret Service has an unlocked default keyring: nothing here
// starts a bus or asks the user to unlock, so servers, CI and minimal desktops just get "not
// available". Failures never raise; safe from any thread.
class AccessCodeKeyring final {
public:
    static bool IsAvailable();
    // The stored code; nullopt when there is none or the keyring cannot be reached.
    static std::optional<std::string> Lookup(const std::string& libraryId);
    // False when the keyring cannot be reached or refuses the item.
    static bool Store(const std::string& libraryId, const std::string& accessCode);
    static void Clear(const std::string& libraryId);
};
