#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/QNFileHandle.h"
#include "common/QNTypes.h"

// Searching and editing a seekable file in place, block by block. Every operation leaves the
// handle's position where it was, except readLine. File errors pass to the caller.
class QNFileHandleUtil final {
public:
    static constexpr std::size_t kDefaultBuffSize = 0xffff;

    static std::int64_t fileSize(QNFileHandle& handle);
    // Offset of the first occurrence at or after the position, or -1.
    static std::int64_t find(const QNBytes& pattern, QNFileHandle& handle, std::size_t buffSize = kDefaultBuffSize);
    // Offset of the last occurrence that ends at or before the position, or -1.
    static std::int64_t rfind(const QNBytes& pattern, QNFileHandle& handle, std::size_t buffSize = kDefaultBuffSize);
    // Text patterns are searched as their UTF-8 bytes.
    static std::int64_t find(const std::string& pattern, QNFileHandle& handle, std::size_t buffSize = kDefaultBuffSize);
    static std::int64_t rfind(const std::string& pattern, QNFileHandle& handle,
                              std::size_t buffSize = kDefaultBuffSize);
    // Inserts the data at the position; raises "QNInvalidParam" when buffSize < data size.
    static void insert(const QNBytes& data, QNFileHandle& handle, std::size_t buffSize = kDefaultBuffSize);
    // Removes `length` bytes at the position and shortens the file.
    static void erase(std::int64_t length, QNFileHandle& handle, std::size_t buffSize = kDefaultBuffSize);
    // The text up to the next LF, CRLF or lone CR (not included); moves past the line end.
    // nullopt at the end of the file.
    static std::optional<std::string> readLine(QNFileHandle& handle);
};
