#include "common/UniqueFd.h"

#include <unistd.h>

void UniqueFd::reset(int fd)
{
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}
