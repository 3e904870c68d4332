/*
 * Maps a requested kind, contents ID and name to a file in the store folder and its MIME type,
 * using the names recorded in the publication table.
 */
#include "tools/weblibd/StoreFiles.h"

#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace weblibd {

namespace {
// Judges by the text after the last dot, ignoring case: "cover.JPG" gives "image/jpeg". A name
// without a dot or with another extension gets the general binary type.
std::string mimeFor(const std::string& name)
{
    auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ext == "pdf")
        return "application/pdf";
    if (ext == "png")
        return "image/png";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "gif")
        return "image/gif";
    return "application/octet-stream";
}
} // namespace

namespace StoreFiles {

std::string folder(const std::string& dataDir)
{
    return dataDir + "/store";
}

std::optional<Found> find(WebLibDatabase& db, const std::string& kind, const std::string& contentsId,
                          const std::string& name)
{
    auto lock = db.lock();
    sqlite::SqliteStatement select(
        db.connection(), "SELECT file_name, original_file_name, thumb_name FROM publication WHERE contents_id = ?");
    select.bind(1, contentsId);
    if (!select.step()) {
        return std::nullopt;
    }
    std::string fileName = select.textAt(0);
    std::string published = select.textAt(1);
    std::string thumb = select.textAt(2);
    // The request must match the published name, but the path uses the stored one: "Book.pdf" may
    // lie on disk as "<contents ID>.pdf".
    if (kind == "contents" && name == published) {
        return Found{folder(db.dataDir()) + "/" + fileName, "application/pdf"};
    }
    // The empty test keeps an empty name from matching a publication without a thumbnail, which
    // would yield the folder itself.
    if (kind == "thumbs" && !thumb.empty() && name == thumb) {
        return Found{folder(db.dataDir()) + "/" + thumb, mimeFor(thumb)};
    }
    return std::nullopt;
}

} // namespace StoreFiles

} // namespace weblibd
