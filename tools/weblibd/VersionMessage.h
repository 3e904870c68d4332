#pragma once
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

struct MessageContext;

// GetVersion: the update manifest's entry for "Program" and "OS" (an entry for OS "*" serves every
// system): "Version", "DownloadURL", "ReferURL", "ForceUpdate", status "40000". "20030" when the
// manifest has no entry, "20010" without a program name.
class VersionMessage final {
public:
    static XmlAnswer answer(MessageContext& ctx);
};

} // namespace weblibd
