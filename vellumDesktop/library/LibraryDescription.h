#pragma once
#include <optional>
#include <string>

namespace VellumLibrary {

// What a front end tells about the library itself: where it lies, its IDs, which web library it
// talks to and whether debug mode is on.
struct LibraryDescription {
    std::string folder;
    std::string libraryId;
    std::string userId; // empty without an account
    std::string webLibrary; // "https://host/..." or, in debug mode, "http://..."
    std::optional<std::string> debugNotice; // the debug-mode notice, nothing when it is off

    // Describes the current library, starting it first (LibraryStartup::Run). Raises QNException.
    static LibraryDescription Current();
};

} // namespace VellumLibrary
