/*
 * Finds one connection among the process's open descriptors and shuts it down. It walks the Linux
 * directory /proc/self/fd, keeps only sockets with an Internet peer, and compares both ports and
 * the peer's address text with the request's. The first match ends the search.
 */
#include "tools/weblibd/ConnectionDropper.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace weblibd {

namespace {
bool portAndAddress(const sockaddr_storage& addr, int& port, std::string& text)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        port = ntohs(in->sin_port);
        inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        port = ntohs(in6->sin6_port);
        inet_ntop(AF_INET6, &in6->sin6_addr, buffer, sizeof buffer);
    } else {
        // Other families, such as Unix sockets, have no port to compare.
        return false;
    }
    text = buffer;
    return true;
}
} // namespace

namespace ConnectionDropper {

bool drop(const std::string& remoteAddr, int remotePort, int localPort)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return false;
    }
    bool dropped = false;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor opendir itself uses for
        // this listing.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) {
            continue;
        }
        struct stat st { };
        if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            continue;
        }
        sockaddr_storage peer{}, local{};
        socklen_t peerLen = sizeof peer, localLen = sizeof local;
        // getpeername fails on a socket without a peer, so listening sockets are passed over here.
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 ||
            ::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0) {
            continue;
        }
        int peerPort = 0, ownPort = 0;
        std::string peerText, ownText;
        if (!portAndAddress(peer, peerPort, peerText) || !portAndAddress(local, ownPort, ownText)) {
            continue;
        }
        // Addresses are compared as text, so remoteAddr must have the form inet_ntop prints.
        // shutdown leaves the descriptor open for its owner to close; closing it here could let
        // the number be reused before that.
        if (peerPort == remotePort && ownPort == localPort && peerText == remoteAddr) {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            dropped = true;
            break;
        }
    }
    ::closedir(dir);
    return dropped;
}

} // namespace ConnectionDropper

} // namespace weblibd
