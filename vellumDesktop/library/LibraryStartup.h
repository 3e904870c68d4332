#pragma once
#include <string>

// Brings the library to life before any front end uses it: the folder tree and the databases
// (created on first start, brought to the current schema on every start), the check that the
// library belongs to the recorded user, and the record in the version-info registry.
// Main thread (or the one thread of a command-line program). Raises QNException.
class LibraryStartup final {
public:
    // Folders, databases and the debug marker; the library tree is made private to its user.
    static void InitFolderAndDataBase();
    // True when the debug marker (the application folder's path with ".app" replaced by ".debug")
    // exists; InitFolderAndDataBase then switches the setting "debug_mode" on for good.
    static bool HasDebugMarker();
    // Raises "VellumDesktopException" (VLErrCheckContentsDB) when the library database belongs
    // to another user than the identity database records; records the user when it has none.
    static void CheckContentsDB();
    // Writes this library's record into the version-info registry of the custom name.
    static void SetVersionInfo();
    // All three, in order.
    static void Run();

    // Makes the folder and everything below it private: folders 0700, files 0600.
    static void MakePrivate(const std::string& folder);
};
