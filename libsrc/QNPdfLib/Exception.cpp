#include "QNPdfLib/Exception.h"

#include <cstring>

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

Exception::Exception(const char* operation, const std::string& description, const char* file, int line)
{
    // Only the file's own name: build paths say nothing to the reader of an error.
    const char* name = std::strrchr(file, '/');
    name = name ? name + 1 : file;
    m_message = StringFormat("%s : %s\n%s(%d)", operation, description.c_str(), name, line);
}

} // namespace QNPdfLib
