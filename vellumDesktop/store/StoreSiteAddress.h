#pragma once
#include <QString>
#include <optional>

// The address a store site is opened at in the web browser. Site addresses come from server
// data, so only web pages are opened: an address with an http or https scheme as it is, one
// without a scheme behind "http://", anything else (file:, javascript:, other handlers) never.
class StoreSiteAddress final {
public:
    // The address to open, or nullopt when it must not be opened (another scheme, empty, or no
    // valid web address even with "http://" in front).
    static std::optional<QString> browserAddress(const QString& stored);
};
