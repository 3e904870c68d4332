#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file a download goes into. The body is written to a temporary name in the final file's
// folder; only a complete body (the announced size, a PDF header where one is required) is
// flushed to disk and renamed onto the final path, so that a cut or refused download never
// leaves a file the library would take for the content. What is not committed is removed,
// also when the object goes. One thread at a time.
class DownloadTarget final {
public:
    struct Limits {
        // The most a body may hold; an announced length (Content-Length) over it is refused at
        // once, and a body is never kept beyond what was announced.
        std::int64_t maxBytes = 0;
        // The body must begin with "%PDF".
        bool pdfHeader = false;
    };
    struct Refusal {
        std::string description;
        // Set when a PDF was required and something else arrived: the body's first bytes.
        std::optional<std::string> notPdfHead;
    };

    // When a committed body reaches the disk: in commit, or when the caller makes it durable
    // (MakeDurable) before anything that names the file is written, so that the wait for the
    // disk can overlap other work.
    enum class Flush { InCommit, ByCaller };

    DownloadTarget(std::string finalPath, Limits limits, Flush flush = Flush::InCommit);
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // Creates the temporary file (private to the user).
    std::optional<Refusal> open();
    // A new answer starts; `announced` is its Content-Length (-1 when absent). Refuses an
    // announced size over the limit before any byte is kept.
    std::optional<Refusal> begin(std::int64_t announced);
    // Appends a piece; refuses one that takes the body over the limit.
    std::optional<Refusal> write(const std::uint8_t* data, std::size_t size);
    // Checks the size against the announcement and the header, flushes the file to disk (unless
    // the caller does it) and renames it onto the final path.
    std::optional<Refusal> commit();
    // Removes the temporary file and, when `alsoFinal`, the final path (a reserved empty name).
    void discard(bool alsoFinal);

    std::int64_t received() const { return m_received; }
    const std::string& temporaryPath() const { return m_tempPath; }

    // Flushes committed files and then their folders (one after another, so the files of one
    // folder cost one folder flush) to disk. Returns what failed, nullopt when all did.
    static std::optional<std::string> MakeDurable(const std::vector<std::string>& paths);

    // How many bytes of the head a refused non-PDF body shows.
    static constexpr std::size_t kHeadBytes = 100;

private:
    std::int64_t limit() const;

    std::string m_finalPath;
    Limits m_limits;
    Flush m_flush;
    std::string m_tempPath;
    int m_fd = -1;
    std::int64_t m_announced = -1;
    std::int64_t m_received = 0;
    std::string m_head;
    bool m_committed = false;
};
