#pragma once
#include <memory>
#include <string>

namespace weblibd {

// Puts a publication's contents-ID tag into its PDF when the store stocks it (types QNPDF and
// QNPDFX), so that the library reads the contents ID from the file it downloads.
class ContentsIdStamper {
public:
    virtual ~ContentsIdStamper() = default;
    // Writes `output`: the PDF `input` carrying the tag for `contentsId`. Throws
    // std::runtime_error when it cannot.
    virtual void stamp(const std::string& input, const std::string& output, const std::string& contentsId) = 0;
    // False for a stand-in that copies the file unchanged.
    virtual bool writesTag() const = 0;
};

// The stamper of this build: the metadata library's when the build has it, else PassThroughStamper.
std::unique_ptr<ContentsIdStamper> makeContentsIdStamper();

} // namespace weblibd
