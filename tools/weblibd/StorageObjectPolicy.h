#pragma once
#include <string>

namespace weblibd {

class WebLibDatabase;

// Which storage objects an account may have signed requests for: its own library database
// "/db/<user>" and the temporary copies of it ("/db/<user>_<8 hex>~"), its reading state
// "/reading/<user>" and the temporary copies of that ("/reading/<user>_<8 hex>~"), its backups
// "/db/backup/<user>_<12 digits>", the content objects and thumbnails of contents the store sold
// to it ("/contents/<first two>/<contents ID>[_thumb][_<8 hex>~]"), and the bucket listing "/"
// (GET). A content object under its final name is shared by every buyer of the content: PUT
// (also a copy onto it) and DELETE are signed only while the store sold the content to this
// account alone, so no account changes an object another account downloads.
// Paths are judged as storage decodes them ("%XX"), so an escaped name cannot slip past.
// Everything else, every other user's objects included, is refused. Callers hold the database lock.
class StorageObjectPolicy final {
public:
    static bool allows(WebLibDatabase& db, const std::string& userId, const std::string& verb,
                       const std::string& encodedPath);
    // The object path of an "x-amz-copy-source" line's value "/<bucket>/<key>", when the bucket
    // is `bucket`; empty otherwise.
    static std::string copySourcePath(const std::string& amzHeaders, const std::string& bucket, bool& present);
};

} // namespace weblibd
