/*
 * Copies the input file over the output, replacing an existing one, and reports a failed copy as a
 * std::runtime_error naming both paths.
 */
#include "tools/weblibd/PassThroughStamper.h"

#include <filesystem>
#include <stdexcept>

namespace weblibd {

void PassThroughStamper::stamp(const std::string& input, const std::string& output, const std::string&)
{
    std::error_code error;
    std::filesystem::copy_file(input, output, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        throw std::runtime_error("cannot copy " + input + " to " + output + ": " + error.message());
    }
}

} // namespace weblibd
