#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The answers of one run's contents list, kept on disk rather than in memory: the merge takes
// each page as it arrives, and only a merge that must start again on a fresh working copy reads
// them back. The file is unlinked as soon as it is made (a private 0600 file beside the working
// copy), so nothing of it outlives the object or a crash. One object per run, on one thread.
class ServerPageSpool final {
public:
    // Creates the file at `path` (replacing a leftover). Raises "QNOSErrorException".
    explicit ServerPageSpool(const std::string& path);
    ~ServerPageSpool();
    ServerPageSpool(const ServerPageSpool&) = delete;
    ServerPageSpool& operator=(const ServerPageSpool&) = delete;

    // Appends one answer. Raises "QNOSErrorException" (a full disk, say).
    void append(const std::string& answer);
    // Hands every answer, in the order appended, one at a time. Raises "QNOSErrorException".
    void forEach(const std::function<void(const std::string& answer)>& take) const;

    std::size_t count() const { return m_count; }

private:
    void readExactly(void* buffer, std::size_t size, std::uint64_t offset) const;

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::size_t m_count = 0;
};
