#pragma once
#include <cstdint>
#include <string>

// The file names of the store entries' icons in the library's icon folder. A name follows from
// the entry's sales ID and icon address, so it stays the same from one synchronisation to the
// next (the icon is fetched once) and a changed address gets a file of its own. Plain functions,
// safe from any thread.
class SalesIconFiles final {
public:
    // 32 lowercase hexadecimal digits: the MD5 digest of the sales ID in decimal, a line feed
    // and the icon address.
    static std::string IconName(std::int32_t salesId, const std::string& iconUrl);

    // Removes the icon folder's files that no library_sales row of the database names; files
    // whose names begin with "." (icons being written) are left. Never raises: an icon that
    // cannot be removed now goes next time. Returns how many were removed.
    static int RemoveUnnamedIcons(const std::string& libraryDBPath) noexcept;
};
