#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sqlite {
class SqliteConnection;
}

namespace weblibd {

// The labels of the accounts. Every change stamps the label with the server's time.
namespace LabelTable {
bool exists(sqlite::SqliteConnection& db, const std::string& userId, const std::string& labelId);
// Creates the label or changes the given fields of an existing one (absent = keep).
void upsert(sqlite::SqliteConnection& db, const std::string& userId, const std::string& labelId,
            const std::optional<std::string>& name, const std::optional<std::string>& lastModify,
            std::optional<bool> deleted, std::int64_t now);
} // namespace LabelTable

} // namespace weblibd
