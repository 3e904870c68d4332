#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// SetLabel and UpdateLabel: create or change labels of the account. Both accept the label key as
// "ID<n>" and as "LabelID<n>". A label is refused with an "Error" record when its key is
// malformed, when SetLabel gives it no name, or when UpdateLabel names an unknown label without
// giving a name. Status "14000"/"17000", or "14001"/"17001" when some labels were refused.
class LabelRegistrationMessage final {
public:
    static XmlAnswer setLabel(MessageContext& ctx);
    static XmlAnswer updateLabel(MessageContext& ctx);

private:
    static XmlAnswer answer(MessageContext& ctx, bool isUpdate);
};

} // namespace weblibd
