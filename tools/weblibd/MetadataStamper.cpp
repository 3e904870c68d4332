#include "tools/weblibd/MetadataStamper.h"

#include <stdexcept>

#include "QNPdfLib/Exception.h"
#include "metadata/PDFStamper.h"

namespace weblibd {

void MetadataStamper::stamp(const std::string& input, const std::string& output, const std::string& contentsId)
{
    try {
        PDFStamper::stamp(input, output, contentsId);
    } catch (const QNPdfLib::Exception& e) {
        // The PDF library's exception is no std::exception; the admin command reports this one.
        throw std::runtime_error("cannot stamp " + input + ": " + e.what());
    }
}

} // namespace weblibd
