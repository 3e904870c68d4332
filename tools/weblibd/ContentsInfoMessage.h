#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetContentsInfo: the store's record of a publication ("ContentsID") with its sales entries;
// for a contents ID the store does not sell, what the account registered under it. "11100" on
// success, "20030" when neither knows the ID.
class ContentsInfoMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
