#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace QNPdfLib {

// Where in the PDF file a failure was found: the object being read and a byte offset, as far
// as the check knew them.
struct PdfLocation {
    std::optional<std::uint32_t> object;
    std::optional<std::uint64_t> offset;
};

// The PDF library's one exception type. Its text is "<operation> : <description>", then a line
// "object <N>, offset <X>" saying where in the PDF when the check knew it, then
// "<source file>(<line>)" naming the check that failed.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) { }
    Exception(const char* operation, const std::string& description, const char* file, int line);
    Exception(const char* operation, const std::string& description, const PdfLocation& where, const char* file,
              int line);

    const char* what() const noexcept override { return m_message.c_str(); }
    const PdfLocation& where() const { return m_where; }

private:
    std::string m_message;
    PdfLocation m_where;
};

} // namespace QNPdfLib

// Raises QNPdfLib::Exception for the current source line.
#define QNPDF_THROW(operation, description) throw ::QNPdfLib::Exception((operation), (description), __FILE__, __LINE__)
// The same, saying where in the PDF: QNPDF_THROW_AT(op, text, (PdfLocation{object, offset})).
#define QNPDF_THROW_AT(operation, description, where)                                                                  \
    throw ::QNPdfLib::Exception((operation), (description), (where), __FILE__, __LINE__)
