// Any piece of bytes: the parser either returns objects or raises the library's Exception.
#include <cstddef>
#include <cstdint>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    try {
        const QNPdfLib::BinaryData piece(data, static_cast<std::uint32_t>(size));
        const QNPdfLib::PdfObjPtr<QNPdfLib::PdfObj> object = QNPdfLib::PdfInterpreter::interpretPdfData(piece, 1000);
        if (object) {
            (void)object->toString();
        }
    } catch (const QNPdfLib::Exception&) {
        // refusing bad input is the expected outcome
    }
    return 0;
}
