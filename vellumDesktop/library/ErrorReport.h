#pragma once
#include <exception>
#include <optional>
#include <string>

// What the user reads of a failure: one plain sentence, and the technical details (exception
// name, code, extra information, where the PDF library failed). Every front end turns what it
// catches into words here, whatever the exception's type. Never raises.
struct ErrorReport {
    std::string sentence;
    std::string details;

    // From the exception in flight (std::current_exception() inside a catch block) or any
    // exception pointer.
    static ErrorReport Of(const std::exception_ptr& error);

    // Shows the failure through the current AlertPresenter under the localized title: a
    // FrameworkException with its own localized text (a cancellation shows nothing), any other
    // failure as its sentence, a rule and its details. Returns when the user has dismissed it.
    static void Alert(const std::exception_ptr& error, const std::optional<std::string>& bundleId,
                      const std::string& titleKey);
};
