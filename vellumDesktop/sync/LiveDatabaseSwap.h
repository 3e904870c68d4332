#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

// Puts a finished working copy in place of the live library database without losing either
// the database or edits made to it meanwhile. The working copy is a consistent snapshot taken
// through SQLite's online backup; the swap renames the flushed copy over the live file, so a
// crash at any moment leaves the old or the new database. While the swap runs, other writers
// wait (the live database's write lock is held); if one of them committed since the snapshot,
// the swap does not happen. One object per run, on one thread.
class LiveDatabaseSwap final {
public:
    explicit LiveDatabaseSwap(std::string livePath);
    ~LiveDatabaseSwap();
    LiveDatabaseSwap(const LiveDatabaseSwap&) = delete;
    LiveDatabaseSwap& operator=(const LiveDatabaseSwap&) = delete;

    // Writes the snapshot to `workPath` (replacing it) and remembers the live database's state.
    // Raises "VellumDataBaseException".
    void TakeWorkingCopy(const std::string& workPath);
    // Moves the working copy (closed by every user) onto the live path when the live database is
    // unchanged since TakeWorkingCopy; false, with nothing changed, when it was edited meanwhile.
    // Raises "VellumDataBaseException" or "QNOSErrorException" when the swap cannot be made.
    bool ReplaceIfUnchanged(const std::string& workPath);

    // Flushes `source` to disk and renames it over `destination` in the same folder, then
    // flushes the folder. Raises "QNOSErrorException".
    static void ReplaceFile(const std::string& source, const std::string& destination);

private:
    void Open();
    std::int64_t DataVersion();
    void Execute(const char* sql);

    std::string m_livePath;
    sqlite3* m_live = nullptr;
    std::int64_t m_snapshotVersion = -1;
};
