#pragma once
#include <cstddef>
#include <string_view>

// Writes all of `data` to `fd`, going on after a short write or an interrupted call (EINTR).
// Returns false (errno says why) when the descriptor refuses more; some bytes may be written.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, std::string_view text)
{
    return WriteAll(fd, text.data(), text.size());
}
