#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetContents: the account's contents this library has not been sent yet ("ContentsNew"; deleted
// ones are left out, since a new record cannot carry the deletion flag) and those it knows that
// changed at or after "LastSyncDate" ("ContentsUpdate"; all of them without a date), "DataMax"
// per page from "Offset". A request without an offset starts a run: the server fixes the run's
// list and notes its own time (or that of the library's label request just before, which a
// synchronisation sends first), which every page answers as "LastSyncDate". Contents sent in a
// run the client did not complete (it still sends an older date) are sent as new again.
class ContentsListMessage final {
public:
    static constexpr int kDefaultPageSize = 50;
    static constexpr int kMaxPageSize = 1000;

    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
