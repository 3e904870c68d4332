#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// SetContents: registers the library's contents with the account. A download ID that is new is
// recorded with the fields sent (and the store's file addresses and sales when the contents ID is
// a publication of the store); one the account has already keeps the server's values and only
// fills its empty fields. A download ID of another account, or a malformed record, is refused with
// an "Error" record. Status "10000" when at least one record was accepted (or none was sent),
// "10001" when every record was refused.
class SetContentsMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
