#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetSales: the sales entries of the account's contents changed at or after "LastSyncDate"
// (all without a date). Status "13000".
class SalesListMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
