#pragma once
#include <optional>
#include <sys/types.h>

// Attributes given to files and folders created by the foundation: only the POSIX permission bits.
// Requested permissions pass through the process umask, as the system's own tools do.
struct QNFileAttributes {
    std::optional<mode_t> permissions;
};

inline constexpr mode_t kFolderPermissions = 0777; // 511
inline constexpr mode_t kFilePermissions = 0644; // 438
