#pragma once
#include <optional>
#include <string>

namespace weblibd {

class WebLibDatabase;

// The store's files on disk: "store/" inside the data folder, one file per publication and one
// per thumbnail, named by the server (never by a request).
namespace StoreFiles {
std::string folder(const std::string& dataDir);

struct Found {
    std::string path;
    std::string mimeType;
};
// The file published as `name` for the contents ID (kind "contents" or "thumbs"); nullopt when
// there is none. The database lock must not be held.
std::optional<Found> find(WebLibDatabase& db, const std::string& kind, const std::string& contentsId,
                          const std::string& name);
} // namespace StoreFiles

} // namespace weblibd
