/*
 * Builds the helper's command line from its own path, the process ID to wait for and the program
 * to start, launches it as a detached child and reports a failed launch as a QNException.
 */
#include "update/RestartHelper.h"

#include <cstring>
#include <system_error>

#include "common/ChildProcess.h"

#include "common/QNException.h"

std::string RestartHelper::HelperPath(const std::string& appPath)
{
    return appPath + "/VellumResource/" + kHelperName;
}

pid_t RestartHelper::Start(const std::string& appPath, pid_t waitFor, const std::vector<std::string>& command)
{
    if (command.empty())
        throw QNException(QNExceptionName::kInvalidParam, 0, "The restart helper needs a program to start.");
    // For waitFor 4242 and a command of "/a/x" and "-v", the helper receives its path, "4242",
    // "/a/x" and "-v".
    std::vector<std::string> argv = {HelperPath(appPath), std::to_string(waitFor)};
    argv.insert(argv.end(), command.begin(), command.end());
    ChildProcess::Options options;
    // Its own session: the helper outlives this process and its terminal.
    options.newSession = true;
    try {
        return ChildProcess(argv, options).release();
    } catch (const std::system_error& e) {
        throw QNException(QNExceptionName::kDesktop, 0,
                          "Cannot start the restart helper " + argv[0] + ": " + std::strerror(e.code().value()));
    }
}
