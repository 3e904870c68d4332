/*
 * Counts failed sign-ins per account and per address in time windows. failed() adds to both tables
 * and forgive() takes the same attempt back, while accountBlocked() and addressDelay() read the
 * counts. The current time comes from the caller, and an expired window counts as zero from then
 * on, even while its entry is still in the table.
 */
#include "tools/weblibd/AuthThrottle.h"

#include <algorithm>
#include <iterator>

namespace weblibd {

int AuthThrottle::failures(const Windows& windows, const std::string& key, std::int64_t now) const
{
    if (key.empty()) {
        return 0;
    }
    auto found = windows.find(key);
    return found != windows.end() && now - found->second.start < m_limits.windowSeconds ? found->second.failures : 0;
}

bool AuthThrottle::accountBlocked(const std::string& userId, std::int64_t now) const
{
    return failures(m_accounts, userId, now) >= m_limits.perAccount;
}

std::chrono::milliseconds AuthThrottle::addressDelay(const std::string& address, std::int64_t now) const
{
    // With a limit of 5, the fifth failure gives 0 and thus the first delay, and the seventh gives
    // 2, which doubles it twice to four times the first. Below the limit there is no wait.
    const int over = failures(m_addresses, address, now) - m_limits.perAddress;
    if (over < 0) {
        return std::chrono::milliseconds{0};
    }
    std::chrono::milliseconds delay = m_limits.firstDelay;
    // Stopping at the longest delay also keeps the doubling from overflowing after very many
    // failures.
    for (int i = 0; i < over && delay < m_limits.maxDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, m_limits.maxDelay);
}

void AuthThrottle::count(Windows& windows, const std::string& key, std::int64_t now)
{
    if (key.empty()) {
        return;
    }
    // Cleaning up is needed just when a new key meets a full table. Expired entries go first; if
    // none has expired, one entry is given up so that the table cannot grow past its limit.
    if (windows.size() >= kMaxEntries && windows.count(key) == 0) {
        std::erase_if(windows, [&](const auto& item) { return now - item.second.start >= m_limits.windowSeconds; });
        if (windows.size() >= kMaxEntries) {
            windows.erase(windows.begin());
        }
    }
    Window& window = windows[key];
    // An expired window starts again at `now`, so this failure becomes its first.
    if (now - window.start >= m_limits.windowSeconds) {
        window = Window{now, 0};
    }
    ++window.failures;
}

// Looks the key up without creating it. A window that has expired is left alone, and the count
// never drops below zero.
void AuthThrottle::uncount(Windows& windows, const std::string& key, std::int64_t now)
{
    auto found = windows.find(key);
    if (found != windows.end() && now - found->second.start < m_limits.windowSeconds && found->second.failures > 0) {
        --found->second.failures;
    }
}

void AuthThrottle::failed(const std::string& userId, const std::string& address, std::int64_t now)
{
    count(m_accounts, userId, now);
    count(m_addresses, address, now);
}

void AuthThrottle::forgive(const std::string& userId, const std::string& address, std::int64_t now)
{
    uncount(m_accounts, userId, now);
    uncount(m_addresses, address, now);
}

} // namespace weblibd
