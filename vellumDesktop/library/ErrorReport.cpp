/*
 * Turns a caught exception into a sentence for the user and a line of details. Of rethrows the
 * exception so that the catch clauses can sort it by type; Alert uses the same trick to let a
 * FrameworkException show itself, and builds its text from Of for the rest. Both need a pointer
 * that holds an exception, since rethrowing a null one is undefined.
 */
#include "library/ErrorReport.h"

#include "QNPdfLib/Exception.h"
#include "common/AlertPresenter.h"
#include "common/FrameworkException.h"
#include "common/QNBundle.h"

namespace {

// Of looks for exactly this text, line breaks included, and Alert joins its two parts with it.
constexpr std::string_view kRule = "\n----------\n";

// A localized text may run over several lines; the report keeps it to one.
std::string OneLine(std::string text)
{
    // The end is trimmed first, or a closing line break would turn into a trailing space: "a\nb\n"
    // becomes "a b".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

ErrorReport ErrorReport::Of(const std::exception_ptr& error)
{
    // The first clause that fits wins, so the specific types have to stand before std::exception,
    // from which std::bad_alloc derives.
    try {
        std::rethrow_exception(error);
    } catch (const FrameworkException& failure) {
        // The user's text, a rule, then the exception's name, code and extra information.
        const std::string described = failure.localizedDesc();
        const std::size_t rule = described.find(kRule);
        if (rule == std::string::npos)
            return {OneLine(described), failure.name() + ": " + failure.reason()};
        std::string details = described.substr(rule + kRule.size());
        // The reason is added only when it differs from the user's text, which is already the
        // sentence.
        if (failure.reason() != described.substr(0, rule))
            details += "reason: " + failure.reason() + "\n";
        return {OneLine(described.substr(0, rule)), OneLine(details)};
    } catch (const QNPdfLib::Exception& failure) {
        return {"The PDF file could not be read.", OneLine(failure.what())};
    } catch (const std::bad_alloc&) {
        return {"There was not enough memory to finish.", "std::bad_alloc"};
    } catch (const std::exception& failure) {
        return {"The command failed unexpectedly.", OneLine(failure.what())};
    } catch (...) {
        return {"The command failed unexpectedly.", "unknown exception"};
    }
}

void ErrorReport::Alert(const std::exception_ptr& error, const std::optional<std::string>& bundleId,
                        const std::string& titleKey)
{
    try {
        std::rethrow_exception(error);
    } catch (const FrameworkException& failure) {
        failure.alertPanel(bundleId, titleKey);
        return;
    } catch (...) { }
    const ErrorReport report = Of(error);
    // Stays empty when no bundle is found; the alert is shown all the same.
    std::optional<std::string> title;
    if (auto bundle = QNBundle::bundleWithIdentifier(bundleId))
        title = bundle->localizedString(titleKey, std::nullopt);
    AlertPresenter::current()->showAlert(title, report.sentence + std::string(kRule) + report.details + "\n");
}
