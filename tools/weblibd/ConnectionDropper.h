#pragma once
#include <string>

namespace weblibd {

// Closes the connection a request came on without answering, for the fault "drop". The HTTP
// library does not hand its socket to a handler, so the socket is found among the process's
// descriptors by the request's local and remote address and shut down in both directions; the
// library then fails to write its answer and closes it.
namespace ConnectionDropper {
// Returns false when no such socket was found.
bool drop(const std::string& remoteAddr, int remotePort, int localPort);
} // namespace ConnectionDropper

} // namespace weblibd
