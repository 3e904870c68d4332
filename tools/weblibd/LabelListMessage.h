#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetLabel: the account's labels changed at or after "LastSyncDate" (all without a date),
// deleted ones with "DeleteFlag" "true". Status "12000".
class LabelListMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
