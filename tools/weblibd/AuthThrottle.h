#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace weblibd {

// Limits failed access-code attempts, per account and per client address: after `limit` failures
// within one window, every attempt on that account or from that address is refused until the
// window has passed, even with the right code, so codes cannot be guessed at the speed of the
// network. Windows run on the server's clock (seconds). Memory stays bounded: at most
// kMaxEntries keys of each kind, expired ones dropped first. Not thread safe: the dispatcher
// calls it under the database lock.
class AuthThrottle final {
public:
    struct Limits {
        int perAccount = 10;
        int perAddress = 30;
        std::int64_t windowSeconds = 15 * 60;
    };

    AuthThrottle() = default;
    explicit AuthThrottle(Limits limits) : m_limits(limits) { }

    // Whether attempts on the account or from the address are refused for now. Empty keys are
    // not counted.
    bool blocked(const std::string& userId, const std::string& address, std::int64_t now) const;
    // Counts one failed attempt; `userId` only when it names an existing account (unknown names
    // count against the address alone, so they cannot fill the memory).
    void failed(const std::string& userId, const std::string& address, std::int64_t now);

    static constexpr std::size_t kMaxEntries = 65536;

private:
    struct Window {
        std::int64_t start = 0;
        int failures = 0;
    };
    using Windows = std::map<std::string, Window>;

    bool over(const Windows& windows, const std::string& key, int limit, std::int64_t now) const;
    void count(Windows& windows, const std::string& key, std::int64_t now);

    Limits m_limits;
    Windows m_accounts;
    Windows m_addresses;
};

} // namespace weblibd
