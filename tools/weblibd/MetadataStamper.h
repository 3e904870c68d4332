#pragma once
#include "tools/weblibd/ContentsIdStamper.h"

namespace weblibd {

// The stamper of builds that have the metadata library: writes the contents-ID tag into the
// publication's XMP metadata as an incremental update.
class MetadataStamper final : public ContentsIdStamper {
public:
    void stamp(const std::string& input, const std::string& output, const std::string& contentsId) override;
    bool writesTag() const override { return true; }
};

} // namespace weblibd
