#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace weblibd {

// The server's own time, which stamps every change and answers "LastSyncDate".
// Implementations are safe for concurrent use.
class ServerClock {
public:
    virtual ~ServerClock() = default;
    // Seconds since the epoch, UTC.
    virtual std::int64_t now() const = 0;

    // "%Y-%m-%d %H:%M:%S" in UTC, the date text of the protocol.
    static std::string format(std::int64_t seconds);
    // Strict reverse of format(); nullopt when the text is not such a date.
    static std::optional<std::int64_t> parse(std::string_view text);
};

class SystemClock final : public ServerClock {
public:
    std::int64_t now() const override;
};

// A clock that stands still until moved; tests use it to place changes on either side of a date.
class ManualClock final : public ServerClock {
public:
    explicit ManualClock(std::int64_t start) : m_now(start) { }
    std::int64_t now() const override { return m_now.load(); }
    void set(std::int64_t seconds) { m_now = seconds; }
    void advance(std::int64_t seconds) { m_now += seconds; }

private:
    std::atomic<std::int64_t> m_now;
};

} // namespace weblibd
