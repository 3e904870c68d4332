#pragma once
#include <string>
#include <vector>

#include <optional>

#include "common/ChildProcess.h"

// The weblibd program of the build tree, started as a process of
// its own. The destructor ends it (SIGTERM to its process ID) and waits for it.
class WeblibdProcess final {
public:
    static std::string program();
    // Runs "weblibd admin --data DIR ..." with `input` on its standard input; returns its exit status.
    // What it prints goes to `output` when one is given.
    static int admin(const std::string& dataDir, const std::vector<std::string>& args, const std::string& input = {},
                     std::string* output = nullptr);

    // Starts "weblibd serve ARGS" and waits (up to 30 s) for the line that names its address.
    // Throws std::runtime_error when the program does not start or says nothing.
    // `programPath` runs another build of the program (a benchmark's baseline).
    WeblibdProcess(const std::vector<std::string>& serveArgs, const std::string& stderrPath,
                   const std::string& programPath = program());
    ~WeblibdProcess();
    WeblibdProcess(const WeblibdProcess&) = delete;
    WeblibdProcess& operator=(const WeblibdProcess&) = delete;

    // Sends SIGTERM and waits; returns the exit status (-1 when it did not exit normally).
    int stop();

    const std::string& baseUrl() const { return m_baseUrl; }
    int port() const { return m_port; }
    pid_t pid() const { return m_child ? m_child->pid() : -1; }

private:
    std::optional<ChildProcess> m_child;
    std::string m_baseUrl;
    int m_port = 0;
};
