#pragma once
#include <optional>
#include <string>

class VellumDB_Identity;

// Where the account's access code lives: in the user's keyring (AccessCodeKeyring) under the
// library ID when a keyring can be used, otherwise in the identity database's "ac" row under this
// installation's key. An "ac" row, when there is one, is the newer of the two: it is written only
// while the keyring cannot be used, and moved into the keyring at the next start that can.
class IdentityAccessCode final {
public:
    // The access code, or nullopt when neither place holds one.
    static std::optional<std::string> Read(VellumDB_Identity& identity, const std::optional<std::string>& libraryId);
    // Stores the code; raises "VellumDataBaseException" when the identity database cannot be written.
    static void Write(VellumDB_Identity& identity, const std::string& libraryId, const std::string& accessCode);
    // Moves a code kept in the "ac" row into the keyring, when one can be used (at start-up).
    static void MoveToKeyring(VellumDB_Identity& identity, const std::string& libraryId);

    static constexpr const char* kRowName = "ac";
};
