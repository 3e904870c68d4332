// The desktop program's start-up on a library of N contents (first argument, default 100,000):
// from starting the process to the library window's first paint, whole process, three runs
// (median and slowest), in two cases:
//   - without an account: nothing to synchronise;
//   - with an account whose server takes the connection and never answers: the synchronisation
//     at start is stuck for the whole run, and the paint must not wait for it.
// Target: first paint < 1 s at 100,000 contents. Run with QT_QPA_PLATFORM=offscreen (the
// default here) or under Xvfb with QT_QPA_PLATFORM=xcb.
#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/ChildProcess.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Identity.h"
#include "tests/gui/support/DemoLibrary.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/support/RunProgram.h"

namespace {

std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts the program once and gives the milliseconds to its first paint (-1: none within 60 s).
double oneStart(QCoreApplication& app, const std::string& probeFile)
{
    std::remove(probeFile.c_str());
    ::setenv("VELLUM_FIRST_PAINT_FILE", probeFile.c_str(), 1);
    ChildProcess::Options options;
    options.output = ChildProcess::Stream::null();
    options.error = ChildProcess::Stream::file(probeFile + ".err");
    const std::int64_t started = monotonicNs();
    ChildProcess program({BuiltProgram("vellumDesktop")}, options);
    QElapsedTimer clock;
    clock.start();
    std::string stamp;
    while (stamp.empty() && clock.elapsed() < 60000) {
        // The stuck server of the second case lives on this thread's event loop.
        app.processEvents(QEventLoop::AllEvents, 5);
        // Polling must not take the CPU the program starts with.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::ifstream in(probeFile);
        std::getline(in, stamp);
    }
    program.signal(SIGKILL);
    program.wait();
    if (stamp.empty()) {
        std::ifstream error(probeFile + ".err");
        std::fprintf(stderr, "no first paint within 60 s; the program said:\n%s\n",
                     std::string(std::istreambuf_iterator<char>(error), {}).c_str());
        return -1;
    }
    return static_cast<double>(std::stoll(stamp) - started) / 1e6;
}

void report(const char* what, std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    std::printf("%-48s median %7.0f ms, slowest %7.0f ms (target < 1000 ms)\n", what, runs[runs.size() / 2],
                runs.back());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("VELLUM_BINARY_DIR", VELLUM_BENCH_BINARY_DIR, 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    LibraryFixture library;
    QElapsedTimer fill;
    fill.start();
    DemoLibrary::Generated generated;
    generated.count = count;
    generated.labelId = DemoLibrary::addLabel("Novels");
    DemoLibrary::addGeneratedContents(generated);
    std::printf("library of %d contents made in %lld ms\n", count, static_cast<long long>(fill.elapsed()));
    const std::string probe = library.bundle() + "/first-paint";

    // Nobody listens at the server's address: the network monitor and any exchange end at once.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const VellumConfigFile config;
    config.SetConfigInfo("production_host", "127.0.0.1:" + std::to_string(closedPort));
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(oneStart(app, probe));
    report("first paint, no account", runs);

    // A server that takes connections and never says a word: the run at start waits on it.
    QTcpServer stuck;
    stuck.listen(QHostAddress::LocalHost, 0);
    std::vector<QTcpSocket*> held;
    QObject::connect(&stuck, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = stuck.nextPendingConnection())
            held.push_back(socket);
    });
    config.SetConfigInfo("production_host", "127.0.0.1:" + std::to_string(stuck.serverPort()));
    config.SetConfigInfo("auto_sync_interval", "30");
    {
        VellumDB_Identity identity(VellumDBStartup::DefaultPaths().identity);
        identity.OpenContents_DB();
        identity.InsertData({"aid", "bench-user"});
        identity.InsertData({"ac", "bench-code"});
    }
    runs.clear();
    for (int i = 0; i < 3; ++i)
        runs.push_back(oneStart(app, probe));
    report("first paint, synchronisation at start stuck", runs);
    std::printf("connections the stuck server took: %zu\n", held.size());
    return 0;
}
