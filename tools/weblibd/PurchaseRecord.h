#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace weblibd {

class WebLibDatabase;

// What the store sold: one row per download ID naming the account and the contents ID. Only
// these count as an account's contents: a library may register (SetContents) only a download ID
// sold to its account, and storage signatures cover only contents sold to it, so a download ID
// or contents ID a client makes up gains it nothing. Callers hold the database lock.
class PurchaseRecord final {
public:
    struct Sale {
        std::string userId;
        std::string contentsId;
    };

    // Records a sale; throws SqliteError when the download ID was sold before.
    static void record(WebLibDatabase& db, const std::string& downloadId, const std::string& userId,
                       const std::string& contentsId, std::int64_t now);
    static std::optional<Sale> find(WebLibDatabase& db, const std::string& downloadId);
    // Whether the store sold the contents to the account.
    static bool sold(WebLibDatabase& db, const std::string& userId, const std::string& contentsId);
    // Whether the store sold the contents to any account but this one.
    static bool soldToAnother(WebLibDatabase& db, const std::string& userId, const std::string& contentsId);
};

} // namespace weblibd
