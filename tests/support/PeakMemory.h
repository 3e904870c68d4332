#pragma once
#include <optional>

// The growth of this process's peak resident memory over a stretch of code: the kernel's
// high-water mark is reset at construction (through /proc/self/clear_refs) and read back later.
// Used to show that hostile input is refused without first being inflated into memory.
class PeakMemory final {
public:
    PeakMemory();
    // Peak minus the resident size at construction, in KiB; nothing when the kernel does not let
    // this process reset its high-water mark.
    std::optional<long> growthKiB() const;

private:
    long m_startKiB = -1;
    bool m_reset = false;
};
