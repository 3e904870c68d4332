#pragma once
#include <string>
#include "common/WebLibVocabulary.h"

// Brings the library's three databases to the current schema: run once at start-up, on the main
// thread, before anything else uses them. Creates what is missing; raises
// "VellumDataBaseException" when a database cannot be opened or a table not created.
class VellumDBStartup final {
public:
    struct Paths {
        std::string library; // contents/contents
        std::string identity; // config/identity
        std::string config; // config/config
    };
    // The library's own database files; their folders are created when missing.
    static Paths DefaultPaths();

    // The start-up initialisation on the library's own files, the trash label named by the
    // localized "VLMsgTrashBox".
    static bool InitDataBase();
    // The start-up initialisation; `trashLabelName` is the trash label's name in the user's
    // language. Returns true when the library database was new.
    static bool InitDataBase(const Paths& paths, const std::string& trashLabelName);

    // Turns the download IDs of contents the web library does not know yet into the global
    // form (MD5 of download ID and user ID) and marks each such row changed now. Without a user
    // ID in the identity database the IDs are left as they are.
    static void UpdateDownloadID(const std::string& libraryDBPath, const std::string& identityDBPath);
    // The same with the library's own identity database.
    static void UpdateDownloadID(const std::string& libraryDBPath);

    static constexpr const char* kCurrentVersion = "6";
    static constexpr const char* kTrashLabelId = WebLibLabel::kTrashBoxId;
};
