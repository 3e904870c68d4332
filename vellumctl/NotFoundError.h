#pragma once
#include <stdexcept>

// An operand that names nothing the library has (a label path): refused before anything changes,
// with a plain message and exit status 2, as a command line the command cannot take.
class NotFoundError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
