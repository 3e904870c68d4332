#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sqlite {
class SqliteConnection;
}

namespace weblibd {

class XmlAnswer;

// The store's sales entries as the answers carry them.
namespace SalesRecords {
// The sales IDs of one content (download ID), ascending.
std::vector<std::string> ofContents(sqlite::SqliteConnection& db, const std::string& downloadId);
// The sales IDs of a publication (contents ID), in the order the store listed them.
std::vector<std::string> ofPublication(sqlite::SqliteConnection& db, const std::string& contentsId);
// One "Sales" element per ID that exists, in the given order; with `withDeleteFlag` each carries it.
void write(XmlAnswer& answer, sqlite::SqliteConnection& db, const std::vector<std::int64_t>& salesIds,
           bool withDeleteFlag);
} // namespace SalesRecords

} // namespace weblibd
