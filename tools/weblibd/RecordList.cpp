/*
 * Walks the numbered records of a request on behalf of a message handler. forEach takes the total
 * from count, gives up when that is malformed, and otherwise calls the handler for each number,
 * writing an Error element for a refusal and going on with the next record. flag and isRawText
 * check single field values for such handlers.
 */
#include "tools/weblibd/RecordList.h"

#include <algorithm>
#include <cctype>

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/Validation.h"
#include "common/WebLibVocabulary.h"
#include "tools/weblibd/XmlAnswer.h"

namespace weblibd {

namespace RecordList {

std::optional<int> count(const FormParams& params)
{
    std::string text = params.value("DataCount");
    if (text.empty()) {
        return 0;
    }
    // The length is tested before std::stoi runs: nine digits reach at most 999999999, which fits
    // an int.
    if (!Validation::isNumber(text) || text.size() > 9) {
        return std::nullopt;
    }
    int n = std::stoi(text);
    if (n > kMaxRecords) {
        return std::nullopt;
    }
    return n;
}

std::optional<bool> flag(const std::string& text, bool& bad)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.empty()) {
        return std::nullopt;
    }
    if (lower == "true") {
        return true;
    }
    if (lower == "false") {
        return false;
    }
    // `bad` is set here but not cleared on success, so one variable can collect the outcome of
    // several calls.
    bad = true;
    return std::nullopt;
}

bool isRawText(const std::string& text)
{
    // Bytes from 0x80 up pass, so UTF-8 text is accepted; the limit counts bytes, not characters.
    return text.size() <= 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7f; });
}

std::optional<Tally> forEach(const FormParams& params, XmlAnswer& answer,
                             const std::function<std::optional<Refusal>(int number)>& handle)
{
    const std::optional<int> count = RecordList::count(params);
    if (!count) {
        answer.setStatus(WebLibStatus::kInvalidParam, "malformed DataCount");
        return std::nullopt;
    }
    Tally tally{*count, 0};
    for (int n = 1; n <= *count; ++n) {
        if (const std::optional<Refusal> refusal = handle(n)) {
            ++tally.refused;
            answer.open("Error").raw(refusal->idField, refusal->id).raw("Status", refusal->status);
            answer.raw("StatusDescription", refusal->problem).close("Error");
        }
    }
    return tally;
}

} // namespace RecordList

} // namespace weblibd
