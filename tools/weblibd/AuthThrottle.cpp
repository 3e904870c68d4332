#include "tools/weblibd/AuthThrottle.h"

#include <iterator>

namespace weblibd {

bool AuthThrottle::over(const Windows& windows, const std::string& key, int limit, std::int64_t now) const
{
    if (key.empty()) {
        return false;
    }
    auto found = windows.find(key);
    return found != windows.end() && now - found->second.start < m_limits.windowSeconds &&
           found->second.failures >= limit;
}

bool AuthThrottle::blocked(const std::string& userId, const std::string& address, std::int64_t now) const
{
    return over(m_accounts, userId, m_limits.perAccount, now) || over(m_addresses, address, m_limits.perAddress, now);
}

void AuthThrottle::count(Windows& windows, const std::string& key, std::int64_t now)
{
    if (key.empty()) {
        return;
    }
    if (windows.size() >= kMaxEntries && windows.count(key) == 0) {
        std::erase_if(windows, [&](const auto& item) { return now - item.second.start >= m_limits.windowSeconds; });
        if (windows.size() >= kMaxEntries) {
            windows.erase(windows.begin());
        }
    }
    Window& window = windows[key];
    if (now - window.start >= m_limits.windowSeconds) {
        window = Window{now, 0};
    }
    ++window.failures;
}

void AuthThrottle::failed(const std::string& userId, const std::string& address, std::int64_t now)
{
    count(m_accounts, userId, now);
    count(m_addresses, address, now);
}

} // namespace weblibd
