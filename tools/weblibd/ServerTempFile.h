#pragma once
#include <string>

namespace weblibd {

// A temporary file of the server, made with mkstemp (a fresh name, O_EXCL, mode 0600) in the data
// folder's own "tmp" folder (0700), never in a shared temporary folder where another user could
// place a link first. Removed at destruction unless moved into place. Throws std::runtime_error.
class ServerTempFile final {
public:
    explicit ServerTempFile(const std::string& dataDir);
    ~ServerTempFile();
    ServerTempFile(const ServerTempFile&) = delete;
    ServerTempFile& operator=(const ServerTempFile&) = delete;

    const std::string& path() const { return m_path; }
    // Appends the bytes.
    void write(const char* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Appends the whole file at `source`.
    void copyFrom(const std::string& source);
    // Flushes to disk, closes and renames the file to `destination` (same file system).
    void commit(const std::string& destination);

private:
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace weblibd
