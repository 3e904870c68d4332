#pragma once
#include <stdexcept>

// A command line that a command does not take: an unknown option, an option without its value,
// operands missing or too many. Reported with the usage and exit status 2.
class UsageError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
