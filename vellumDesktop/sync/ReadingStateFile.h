#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "sync/ReadingState.h"

// The reading state of a library on this computer: one compact JSON file (ReadingStateCodec)
// in the library's settings folder. Not in the library database, whose copy travels to the
// account's other computers and to the web library's storage as it is; and JSON rather than a
// database of its own because the state is merged and sent whole at every synchronisation, in
// the very form the cloud object has, and is rewritten only when a content is closed or merged.
// The file holds only contents of the library (the synchronisation prunes the others), so its
// size follows the library's. A library whose positions were kept by an earlier version in
// "reading-positions.json" takes them over at its first load; that file is left as it was.
// Changes go through update(), which holds a lock on the file for the whole read, change and
// write, so the window, vellumctl and a synchronisation never lose each other's changes.
class ReadingStateFile final {
public:
    // The file at `path`, the older positions file at `legacyPath` (maybe empty); changes made
    // here are stamped with `libraryId`.
    ReadingStateFile(std::string path, std::string legacyPath, std::string libraryId);
    // The file of the current library; an empty path when the library has no settings folder.
    static ReadingStateFile forLibrary();

    // The kept state: empty when there is none. A damaged or oversized file is logged, moved
    // aside to "<name>.damaged" (so nothing is lost) and read as empty.
    ReadingState load() const;
    // Reads, changes and writes the state under the file's lock; false when it cannot be
    // written (logged).
    bool update(const std::function<void(ReadingState& state)>& change) const;

    const std::string& path() const { return m_path; }
    const std::string& libraryId() const { return m_libraryId; }
    static constexpr const char* kFileName = "reading-state.json";
    static constexpr const char* kLegacyFileName = "reading-positions.json";

private:
    ReadingState loadUnlocked() const;
    ReadingState migrateLegacy() const;
    bool save(const ReadingState& state) const;

    std::string m_path;
    std::string m_legacyPath;
    std::string m_libraryId;
};
