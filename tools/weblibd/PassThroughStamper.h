#pragma once
#include "tools/weblibd/ContentsIdStamper.h"

namespace weblibd {

// Stand-in for builds without the metadata library: copies the PDF unchanged (no tag).
class PassThroughStamper final : public ContentsIdStamper {
public:
    void stamp(const std::string& input, const std::string& output, const std::string& contentsId) override;
    bool writesTag() const override { return false; }
};

} // namespace weblibd
