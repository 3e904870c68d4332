/*
 * Carries three strings that have getters but no individual setters; a default-constructed object
 * holds them empty.
 */
#pragma once
#include <string>

// The account values nearly every request carries.
class VLAccountInfo final {
public:
    VLAccountInfo() = default;
    // All three parameters are strings, so swapped arguments still compile: keep the order
    // library, user, access code.
    VLAccountInfo(std::string libraryId, std::string userId, std::string accessCode)
        : m_LibraryID(std::move(libraryId)), m_UserID(std::move(userId)), m_AccessCode(std::move(accessCode))
    { }
    const std::string& getLibraryID() const { return m_LibraryID; }
    const std::string& getUserID() const { return m_UserID; }
    const std::string& getAccessCode() const { return m_AccessCode; }

private:
    std::string m_LibraryID;
    std::string m_UserID;
    std::string m_AccessCode;
};
