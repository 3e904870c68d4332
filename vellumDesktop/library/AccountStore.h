#pragma once
#include <string>

// The account of the library: user ID "aid" and access code "ac" in the identity database.
// Shared by every front end that lets the user record the account. Raises QNException.
class AccountStore final {
public:
    // The recorded user ID; empty when no account is recorded.
    static std::string UserID();
    static bool HasAccount() { return !UserID().empty(); }

    // Records the account after making the library (when it does not exist yet). A library that
    // already belongs to another user stays with that user: "VellumDesktopException"
    // (VLErrCheckContentsDB), and nothing is recorded. Also rewrites the version record.
    // Raises "QNInvalidParam" for an empty user ID or access code.
    static void Save(const std::string& userId, const std::string& accessCode);
};
