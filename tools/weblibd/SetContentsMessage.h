#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// SetContents: registers the library's contents with the account. Only a download ID the store
// sold to the account (PurchaseRecord), with the contents ID it was sold with, registers: one not
// recorded yet is recorded with the fields sent (and the store's file addresses and sales); one
// the account has already keeps the server's values and only fills its empty fields. A download ID
// of another account (20040), one the store never sold (20030), a contents ID other than the one
// sold, or a malformed record (20010) is refused with an "Error" record. Status "10000" when at least one record was accepted (or none was sent),
// "10001" when every record was refused.
class SetContentsMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
