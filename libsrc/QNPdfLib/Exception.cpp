/*
 * Builds the text of an exception once, at construction, so that what() only returns a stored
 * string. The constructor without a location delegates with an empty one, which drops the middle
 * line.
 */
#include "QNPdfLib/Exception.h"

#include <cstring>

#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

Exception::Exception(const char* operation, const std::string& description, const char* file, int line)
    : Exception(operation, description, PdfLocation{}, file, line)
{ }

Exception::Exception(const char* operation, const std::string& description, const PdfLocation& where, const char* file,
                     int line)
    : m_where(where)
{
    m_message = StringFormat("%s : %s\n", operation, description.c_str());
    if (where.object || where.offset) {
        std::string place;
        // The tests ask whether a value is present, not whether it is nonzero, so object 0 or
        // offset 0 is still printed.
        if (where.object)
            place = "object " + std::to_string(*where.object);
        if (where.offset)
            place += std::string(place.empty() ? "" : ", ") + "offset " + std::to_string(*where.offset);
        m_message += place + "\n";
    }
    // Only the file's own name: build paths say nothing to the reader of an error.
    const char* name = std::strrchr(file, '/');
    name = name ? name + 1 : file;
    m_message += StringFormat("%s(%d)", name, line);
}

} // namespace QNPdfLib
