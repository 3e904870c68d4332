/*
 * Measures how far resident memory climbs: the constructor resets the kernel's peak and notes the
 * current size, and growthKiB() subtracts that size from the new peak.
 */
#include "tests/support/PeakMemory.h"

#include <fstream>
#include <string>

namespace {
long statusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}
} // namespace

PeakMemory::PeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The flush makes a refused write show in the stream's state before the next line tests it.
    clear.flush();
    m_reset = static_cast<bool>(clear);
    m_startKiB = statusKiB("VmRSS:");
}

std::optional<long> PeakMemory::growthKiB() const
{
    const long peak = statusKiB("VmHWM:");
    if (!m_reset || m_startKiB < 0 || peak < 0) {
        return std::nullopt;
    }
    return peak - m_startKiB;
}
