#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// UpdateContentsLabel: files contents of the account under a label of the account ("0" = none).
// Unknown download IDs and labels are refused with "Error" records.
// Status "16000", or "16001" when some assignments were refused.
class ContentsLabelMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
