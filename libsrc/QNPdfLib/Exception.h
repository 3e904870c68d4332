#pragma once
#include <exception>
#include <string>

namespace QNPdfLib {

// The PDF library's one exception type. Its text is "<operation> : <description>\n<file>(<line>)",
// naming the check that failed.
class Exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) { }
    Exception(const char* operation, const std::string& description, const char* file, int line);
    virtual ~Exception() = default;

    virtual const char* what() const noexcept { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace QNPdfLib

// Raises QNPdfLib::Exception for the current source line.
#define QNPDF_THROW(operation, description) throw ::QNPdfLib::Exception((operation), (description), __FILE__, __LINE__)
