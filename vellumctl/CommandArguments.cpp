#include "vellumctl/CommandArguments.h"

#include "vellumctl/UsageError.h"

CommandArguments::CommandArguments(const std::string& command, const std::vector<std::string>& args,
                                   const Grammar& grammar)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (grammar.valueOptions.count(arg)) {
            if (i + 1 >= args.size())
                throw UsageError(command + ": option " + arg + " needs a value.");
            m_values[arg] = args[++i];
        } else if (grammar.flags.count(arg)) {
            m_flags.insert(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError(command + ": unknown option \"" + arg + "\".");
        } else {
            m_operands.push_back(arg);
        }
    }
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
