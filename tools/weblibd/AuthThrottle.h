#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace weblibd {

// Limits failed access-code attempts. Per account: after `perAccount` failures within one
// window, every attempt on that account is refused until the window has passed, even with the
// right code, so one account's code cannot be guessed at the speed of the network. Per client
// address, which many people may share (a NAT, a proxy): after `perAddress` failures within the
// window, each attempt from it is checked only after a wait that doubles with every further
// failure, up to maxDelay; the right code still gets in. Windows run on the server's clock
// (seconds). Memory stays bounded: at most kMaxEntries keys of each kind, expired ones dropped
// first. Not thread safe: the dispatcher calls it under the database lock.
class AuthThrottle final {
public:
    struct Limits {
        int perAccount = 10;
        int perAddress = 30;
        std::int64_t windowSeconds = 15 * 60;
        std::chrono::milliseconds firstDelay{500};
        std::chrono::milliseconds maxDelay{30000};
    };

    AuthThrottle() = default;
    explicit AuthThrottle(Limits limits) : m_limits(limits) { }

    // Whether attempts on the account are refused for now. An empty ID is not counted.
    bool accountBlocked(const std::string& userId, std::int64_t now) const;
    // How long an attempt from the address waits before its code is checked (zero below the limit).
    std::chrono::milliseconds addressDelay(const std::string& address, std::int64_t now) const;
    // Counts one failed attempt; `userId` only when it names an existing account (unknown names
    // count against the address alone, so they cannot fill the memory).
    void failed(const std::string& userId, const std::string& address, std::int64_t now);
    // Takes back one failure counted ahead of a check that then succeeded.
    void forgive(const std::string& userId, const std::string& address, std::int64_t now);

    const Limits& limits() const { return m_limits; }

    static constexpr std::size_t kMaxEntries = 65536;

private:
    struct Window {
        std::int64_t start = 0;
        int failures = 0;
    };
    using Windows = std::map<std::string, Window>;

    // Failures of the key within its current window.
    int failures(const Windows& windows, const std::string& key, std::int64_t now) const;
    void count(Windows& windows, const std::string& key, std::int64_t now);
    void uncount(Windows& windows, const std::string& key, std::int64_t now);

    Limits m_limits;
    Windows m_accounts;
    Windows m_addresses;
};

} // namespace weblibd
