#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file writes that neither a reader nor a crash sees half done: the bytes go to a fresh
// file beside the target, are synced, take the target's name in one step, and the folder is
// synced after. A link planted under the target's name is replaced or refused, never followed.
// On failure the target is as it was, no temporary file is left, and errno says why.
class AtomicFile final {
public:
    enum class Created { Written, Exists, Failed };

    // Replaces (or creates) the file at `path` with `bytes`. The new file gets `mode`, or else
    // the replaced file's permissions (0644 less the umask for a new one).
    static bool Replace(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
    // Creates the file at `path` with `bytes` and `mode` unless a file of that name exists: of two
    // writers racing, exactly one writes and the other is told Exists.
    static Created CreateOnce(const std::string& path, std::string_view bytes, mode_t mode);

private:
    // A synced file beside `path` holding the bytes with the mode; its name, or nullopt.
    static std::optional<std::string> WriteBeside(const std::string& path, std::string_view bytes, mode_t mode);
    static void SyncFolderOf(const std::string& path);
};
