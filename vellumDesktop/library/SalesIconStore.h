#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The sales sites' icons: files in the library's icon folder, each named by a sales row's
// icon_name and fetched from its icon_url. Both come from server data, so a name is used only
// when it is a plain file name inside the folder, and a download is limited in size. Plain
// functions: safe from any thread (each call opens its own database connection).
class SalesIconStore final {
public:
    // An icon is small; a larger answer is refused rather than kept.
    static constexpr std::size_t kMaxIconBytes = 1024 * 1024;

    struct Job {
        std::string iconName;
        std::string iconPath;
        std::string url;
    };

    // The icon folder, created (permissions 0777 through the umask) when missing.
    static std::string IconFolder();
    // Full path of the named icon; nullopt when the name is absent or not a plain file name.
    static std::optional<std::string> IconPath(const std::optional<std::string>& iconName);

    // The library_sales rows, in table order, with an address whose icon file is missing.
    static std::vector<Job> MissingIcons(const std::string& libraryDBPath);
    // GETs the job's address and stores the answer as the icon file, whole or not at all. False
    // when the exchange failed, the status was not 200, the answer was empty or too large, the
    // file could not be written, or the cancel flag was raised.
    static bool FetchIcon(const Job& job, const std::atomic<bool>* cancel = nullptr);
    // Fetches the jobs in order; a job whose icon file exists by its turn is skipped, so every
    // icon is fetched at most once. Calls onIcon after each icon stored; returns their count.
    static int DownloadIcons(const std::vector<Job>& jobs, const std::atomic<bool>* cancel,
                             const std::function<void(const std::string& iconName)>& onIcon);
};
