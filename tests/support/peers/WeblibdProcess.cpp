/*
 * Runs weblibd as a child process: admin() carries one command through to its exit code, while the
 * constructor starts "serve" and keeps the child. It reads the child's first line of output to
 * learn the base URL and port. stop() empties m_child, so a second call, such as the destructor's,
 * returns -1.
 */
#include "tests/support/peers/WeblibdProcess.h"

#include <csignal>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

std::string WeblibdProcess::program()
{
    return WEBLIBD_PROGRAM;
}

int WeblibdProcess::admin(const std::string& dataDir, const std::vector<std::string>& args, const std::string& input,
                          std::string* output)
{
    std::vector<std::string> all = {program(), "admin", "--data", dataDir};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.input = ChildProcess::Stream::pipe();
    options.output = output ? ChildProcess::Stream::pipe() : ChildProcess::Stream::null();
    ChildProcess child(all, options);
    return ChildProcess::exitCode(child.communicate(input, output, nullptr));
}

WeblibdProcess::WeblibdProcess(const std::vector<std::string>& serveArgs, const std::string& stderrPath,
                               const std::string& programPath)
{
    std::vector<std::string> all = {programPath, "serve"};
    all.insert(all.end(), serveArgs.begin(), serveArgs.end());
    ChildProcess::Options options;
    options.output = ChildProcess::Stream::pipe();
    options.error = ChildProcess::Stream::file(stderrPath);
    m_child.emplace(all, options);
    std::string line;
    pollfd pfd{m_child->output(), POLLIN, 0};
    // Output may arrive in pieces, so reading goes on to the line break. The 30 seconds hold for
    // each wait.
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 30000) > 0) {
        char buffer[256];
        ssize_t got = ::read(m_child->output(), buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string prefix = "weblibd listening on ";
    // Also catches a time-out or an early end of output, since the line then lacks the prefix or
    // is empty.
    if (line.rfind(prefix, 0) != 0) {
        throw std::runtime_error("weblibd said: " + line);
    }
    m_baseUrl = line.substr(prefix.size(), line.find('\n') - prefix.size());
    m_port = std::atoi(m_baseUrl.substr(m_baseUrl.rfind(':') + 1).c_str());
}

int WeblibdProcess::stop()
{
    if (!m_child) {
        return -1;
    }
    m_child->signal(SIGTERM);
    const int status = m_child->wait();
    m_child.reset();
    return ChildProcess::exitCode(status);
}

WeblibdProcess::~WeblibdProcess()
{
    stop();
}
