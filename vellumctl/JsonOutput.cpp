#include "vellumctl/JsonOutput.h"

#include <nlohmann/json.hpp>

#include "vellumctl/TerminalText.h"

namespace JsonOutput {

namespace {

template <typename Json>
void PrintDocument(std::FILE* out, const Json& document)
{
    // The dump escapes the C0 controls only; the others that would act on a terminal are
    // escaped too.
    const std::string text =
        TerminalText::EscapeHiddenControls(document.dump(2, ' ', false, Json::error_handler_t::replace));
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}

} // namespace

void Print(std::FILE* out, const nlohmann::json& document)
{
    PrintDocument(out, document);
}

void Print(std::FILE* out, const nlohmann::ordered_json& document)
{
    PrintDocument(out, document);
}

} // namespace JsonOutput
