#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "database/VellumDB_contentsinfotable.h"
#include "database/VellumDB_contentstable.h"

// What opening a content records: the time it was last opened, here and at the web library.
// Record runs where the user opened it (the window's thread); Report sends the message and
// belongs on a worker thread, since the exchange is synchronous.
class ContentsAccessRecord final {
public:
    // The content's rows as Record left them.
    struct Opened {
        VellumDB_contentstable contents;
        VellumDB_contentsinfotable info;
    };

    // Sets last_modify of the content `id` and last_access_date of its information row to now
    // (UTC), and puts the change in the offline queue until the web library has it, in one
    // transaction: a report that never goes out (no server, the application quits first) is
    // sent by the next flush. nullopt when there is no such content or information row.
    // Raises "VellumDataBaseException".
    static std::optional<Opened> Record(const std::string& libraryPath, std::int32_t id);
    // Reports the opening (UpdateContents); once the server has taken it, its queue entry goes,
    // unless the content changed again meanwhile. Raises "VellumDataBaseException".
    static void Report(const std::string& libraryPath, const Opened& opened);
};
