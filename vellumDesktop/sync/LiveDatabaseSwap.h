#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

// Puts a finished working copy in place of the live library database without losing either
// the database or edits made to it meanwhile. The working copy is a consistent snapshot taken
// through SQLite's online backup; the swap copies it back into the live file the same way, as one
// write transaction of the live database: connections opened on it before the swap stay valid
// and see the new contents, and a crash or kill at any moment leaves the old or the new database
// (SQLite rolls an interrupted copy back when the file is next opened). While the swap runs, other
// connections wait (the live database is locked); if one of them committed since the snapshot,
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
    // Copies the working copy (closed by every user) into the live database when that is
    // unchanged since TakeWorkingCopy, then removes the working copy; false, with nothing
    // changed, when the live database was edited meanwhile. Raises "VellumDataBaseException"
    // when the copy cannot be made.
    bool ReplaceIfUnchanged(const std::string& workPath);

    // Flushes `source` to disk and renames it over `destination` in the same folder, then
    // flushes the folder. Raises "QNOSErrorException".
    static void ReplaceFile(const std::string& source, const std::string& destination);

private:
    void Open();
    // The live file's change counter, which every commit of a rollback-journal database moves.
    // Read straight from the file's header: valid while a lock keeps writers out.
    std::uint32_t ChangeCounter() const;
    void Execute(const char* sql);

    std::string m_livePath;
    sqlite3* m_live = nullptr;
    std::int64_t m_snapshotCounter = -1;
};
