#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The arguments of one command, checked against what the command takes: options with a value
// ("--label PATH" or "--label=PATH"), flags ("--trash") and a number of operands, read by CLI11 as
// weblibd's are. Anything else raises UsageError, so that a mistyped option is refused instead of
// being ignored.
class CommandArguments final {
public:
    // What a command takes; none of it by default.
    struct Grammar {
        Grammar& option(const std::string& name)
        {
            valueOptions.insert(name);
            return *this;
        }
        Grammar& flag(const std::string& name)
        {
            flags.insert(name);
            return *this;
        }
        Grammar& operands(std::size_t least, std::size_t most)
        {
            minOperands = least;
            maxOperands = most;
            return *this;
        }

        std::set<std::string> valueOptions;
        std::set<std::string> flags;
        std::size_t minOperands = 0;
        std::size_t maxOperands = 0;
    };

    CommandArguments(const std::string& command, const std::vector<std::string>& args, const Grammar& grammar);

    // The value of an option given once or more (the last wins); nullopt when it is absent.
    std::optional<std::string> value(const std::string& option) const;
    bool flag(const std::string& name) const { return m_flags.count(name) != 0; }
    const std::vector<std::string>& operands() const { return m_operands; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    std::vector<std::string> m_operands;
};
