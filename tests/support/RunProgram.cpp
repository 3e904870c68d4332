/*
 * Runs a command through RunChild and flattens the outcome into a plain result, so a
 * std::system_error becomes a value a test can check.
 */
#include "tests/support/RunProgram.h"

#include <cstdlib>
#include <sys/wait.h>
#include <system_error>

#include "common/ChildProcess.h"

ProgramResult RunProgram(const std::vector<std::string>& argv)
{
    ProgramResult result;
    ChildProcess::Options options;
    options.searchPath = true;
    try {
        const ChildResult run = RunChild(argv, options);
        result.exitCode = run.exitCode();
        // WTERMSIG has a meaning only when WIFSIGNALED holds, so other endings report 0.
        result.signal = WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0;
        result.out = run.output;
        result.err = run.error;
    } catch (const std::system_error&) {
        // could not start: exitCode stays -1
    }
    return result;
}

std::string BuiltProgram(const std::string& name)
{
    const char* binary = std::getenv("VELLUM_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/VellumDesktop.app/bin/" + name;
}
