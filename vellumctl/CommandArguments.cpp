#include "vellumctl/CommandArguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "vellumctl/UsageError.h"

namespace {

// CLI11 names the option it could not fill at the start of its message ("--label: 1 required ...").
std::string optionNamedIn(const std::string& message)
{
    return message.substr(0, message.find(':'));
}

} // namespace

CommandArguments::CommandArguments(const std::string& command, const std::vector<std::string>& args,
                                   const Grammar& grammar)
{
    CLI::App parser(command);
    // Help is the program's usage, printed for every refusal; extras are kept so that the
    // refusal can name the first one the way the user typed it.
    parser.set_help_flag();
    parser.allow_extras(true);
    for (const auto& name : grammar.valueOptions)
        parser.add_option(name, m_values[name])->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const auto& name : grammar.flags)
        parser.add_flag(name);
    parser.add_option("operands", m_operands)->expected(0, CLI::detail::expected_max_vector_size);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        parser.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        throw UsageError(command + ": option " + optionNamedIn(error.what()) + " needs a value.");
    } catch (const CLI::ParseError& error) {
        throw UsageError(command + ": " + error.what());
    }
    // After "--" every argument is an operand, as with getopt.
    for (const auto& extra : parser.remaining())
        if (extra.size() > 1 && extra[0] == '-' && extra != "--")
            throw UsageError(command + ": unknown option \"" + extra + "\".");
    for (const auto& name : grammar.valueOptions)
        if (parser.get_option(name)->count() == 0)
            m_values.erase(name);
    for (const auto& name : grammar.flags)
        if (parser.get_option(name)->count() > 0)
            m_flags.insert(name);

    if (m_operands.size() < grammar.minOperands)
        throw UsageError(command + ": missing operand.");
    if (m_operands.size() > grammar.maxOperands)
        throw UsageError(command + ": unexpected operand \"" + m_operands[grammar.maxOperands] + "\".");
}

std::optional<std::string> CommandArguments::value(const std::string& option) const
{
    const auto found = m_values.find(option);
    return found == m_values.end() ? std::nullopt : std::optional<std::string>(found->second);
}
