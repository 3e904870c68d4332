#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// UpdateContents: applies last access, last change and the deletion flag to contents of the
// account. A download ID the account does not have is refused with an "Error" record.
// Status "15000", or "15001" when some records were refused.
class UpdateContentsMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
