/*
 * Runs the action and cuts a QNPdfLib error at its first line break; exceptions of other types
 * pass through.
 */
#include "tests/unit/pdf/RaisedText.h"

#include "QNPdfLib/Exception.h"

std::string raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QNPdfLib::Exception& e) {
        const std::string what = e.what();
        return what.substr(0, what.find('\n'));
    }
    return "(nothing raised)";
}
