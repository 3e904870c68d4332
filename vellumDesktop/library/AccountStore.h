#pragma once
#include <string>

// The account of the library: user ID "aid" in the identity database, the access code in the
// user's keyring or, without one, in the identity database (IdentityAccessCode). Shared by every
// front end that lets the user record the account. Raises QNException.
class AccountStore final {
public:
    // The recorded user ID; empty when no account is recorded.
    static std::string UserID();
    // Whether both the user ID and the access code are known. A library brought from another
    // computer without its key, or whose keyring item is gone, has a user ID but no code: the
    // front end asks for the account again.
    static bool HasAccount();

    // Records the account after making the library (when it does not exist yet). A library that
    // already belongs to another user stays with that user: "VellumDesktopException"
    // (VLErrCheckContentsDB), and nothing is recorded. Also rewrites the version record.
    // Raises "QNInvalidParam" for an empty user ID or access code.
    static void Save(const std::string& userId, const std::string& accessCode);
};
