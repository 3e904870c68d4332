#pragma once
#include <exception>
#include <string>

// What the user reads of a failure: one plain sentence, and the technical details (exception
// name, code, extra information, where the PDF library failed) for --verbose. Never raises.
struct ErrorReport {
    std::string sentence;
    std::string details;

    // From the exception in flight (call inside a catch block) or any exception pointer.
    static ErrorReport Of(const std::exception_ptr& error);
};
