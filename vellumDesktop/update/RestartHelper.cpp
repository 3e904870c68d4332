#include "RestartHelper.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>

#include "QNException.h"

extern char** environ;

std::string RestartHelper::HelperPath(const std::string& appPath)
{
    return appPath + "/VellumResource/" + kHelperName;
}

pid_t RestartHelper::Start(const std::string& appPath, pid_t waitFor, const std::vector<std::string>& command)
{
    if (command.empty())
        throw QNException(QNExceptionName::kInvalidParam, 0, "The restart helper needs a program to start.");
    std::vector<std::string> argv = {HelperPath(appPath), std::to_string(waitFor)};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the helper outlives this process and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw QNException(QNExceptionName::kDesktop, 0,
                          "Cannot start the restart helper " + argv[0] + ": " + std::strerror(error));
    return pid;
}
