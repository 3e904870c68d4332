// The reference server under abusive clients, all on loopback and bounded (at most 200
// connections, under 60 s): header floods, connections that say nothing, connections that send
// their request head a byte a second; meanwhile 1,000 legitimate requests, whose 99th-percentile
// latency is printed with the server's memory (VmRSS / VmHWM) before, during and after. Then
// failed sign-ins from many addresses while a signed-in account goes on: the sign-in checks per
// second and the signed-in requests' latency.
//
// usage: weblibd_bench_soak [--weblibd PROGRAM] [--http]   (PROGRAM: another build, for a baseline)
#include <curl/curl.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/peers/RawConnection.h"
#include "tests/support/peers/WeblibdProcess.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace {
using Clock = std::chrono::steady_clock;

// Both values stay 0 when the status file cannot be read, for instance because the process has
// ended.
struct Memory {
    long rssKiB = 0, hwmKiB = 0;
};

Memory memoryOf(pid_t pid)
{
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // rfind with position 0 tests only for a prefix. stol then skips the blanks and stops at
        // the unit, so "VmRSS:   51200 kB" gives 51200, printed as 50.0 MB.
        if (line.rfind("VmRSS:", 0) == 0) {
            memory.rssKiB = std::stol(line.substr(6));
        } else if (line.rfind("VmHWM:", 0) == 0) {
            memory.hwmKiB = std::stol(line.substr(6));
        }
    }
    return memory;
}

void printMemory(const char* when, const Memory& memory)
{
    std::printf("memory %-7s VmRSS %7.1f MB  VmHWM %7.1f MB\n", when, memory.rssKiB / 1024.0, memory.hwmKiB / 1024.0);
}

// Reports all the data as consumed so that the transfer goes on. Without a write callback libcurl
// would print the answers to standard output, among the results.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Holds no curl handle and post is const, so several threads can share one instance. An empty ca
// leaves libcurl's default certificate settings in place.
struct Client {
    std::string base;
    std::string ca;

    // One POST on a fresh connection, as a new client makes it; the milliseconds it took, or a
    // negative value when it failed or took longer than the time-out.
    double post(const std::string& api, const std::string& body, const std::string& source = {},
                long timeoutSeconds = 10) const
    {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        const std::string url = base + "/Vellum/" + api;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
        // Keeps libcurl from using signals for its time-outs, which is necessary because post runs
        // in several threads at once.
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_FORBID_REUSE, 1L);
        if (!ca.empty()) {
            curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.c_str());
        }
        if (!source.empty()) {
            // The "host!" prefix makes libcurl take the value as an address, not as the name of a
            // network interface. libcurl copies the string, so the temporary may go at the end of
            // the statement.
            curl_easy_setopt(curl.get(), CURLOPT_INTERFACE, ("host!" + source).c_str());
        }
        const auto start = Clock::now();
        long status = 0;
        const CURLcode code = curl_easy_perform(curl.get());
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Only the HTTP status is checked and the body is discarded, so a refusal delivered with
        // status 200 still counts as answered. Without any response, status stays 0 and the result
        // is -1.
        return code == CURLE_OK && status == 200 ? ms : -1;
    }
};

// The client threads add to this concurrently, so both methods take the mutex. Negative values
// from Client::post are only counted and do not enter the percentiles.
struct Latencies {
    std::mutex mutex;
    std::vector<double> ms;
    int failed = 0;

    void add(double value)
    {
        std::lock_guard lock(mutex);
        if (value < 0) {
            ++failed;
        } else {
            ms.push_back(value);
        }
    }
    void print(const char* what)
    {
        std::lock_guard lock(mutex);
        // Sorts in place, so the order in which the answers arrived is lost.
        std::sort(ms.begin(), ms.end());
        // For 1,000 values p99 is index 990 and the median index 500. The min keeps the index
        // within the vector, and an empty vector gives 0.
        auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))]; };
        std::printf("%s: %zu answered, %d failed or over 10 s; median %.1f ms, p99 %.1f ms, max %.1f ms\n", what,
                    ms.size(), failed, at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
    }
};

// Keeps `count` connections from `source` doing `kind` (flood, idle, slow) until `stop`, reconnecting those the
// server closes.
void attack(int port, const std::string& source, int count, const std::string& kind, bool tls, const std::string& ca,
            const std::atomic<bool>& stop, std::atomic<long long>& bytes)
{
    // An empty slot means "not connected". The first pass opens them all; a slot that fails is
    // reset and tried again on the next pass, so there are never more than count connections.
    std::vector<std::unique_ptr<RawConnection>> connections(static_cast<std::size_t>(count));
    // Each line is 8,012 bytes: 10 for the name and separator, 8,000 of filler and 2 for the line
    // end. One turn of 64 lines sends about 0.5 MB on a connection.
    const std::string line = "X-Filler: " + std::string(8000, 'a') + "\r\n";
    while (!stop) {
        for (auto& connection : connections) {
            if (stop) {
                break;
            }
            try {
                if (!connection) {
                    connection = std::make_unique<RawConnection>(source, port);
                    // Only the flood performs a TLS handshake, so ca matters for that kind alone.
                    if (kind == "flood" && tls && !connection->startTls(ca, 2000)) {
                        connection.reset();
                        continue;
                    }
                    // The request line is sent once per connection. No empty line ever follows it,
                    // so the request head stays unfinished; an idle connection does not send even
                    // this.
                    if (kind != "idle" && !connection->send("POST /Vellum/GetVersion HTTP/1.1\r\n", 1000)) {
                        connection.reset();
                        continue;
                    }
                }
                bool alive = true;
                if (kind == "flood") {
                    // Header lines for a while; at most 200 MB in all, so that the run stays bounded.
                    for (int i = 0; i < 64 && alive && bytes < 200LL * 1024 * 1024; ++i) {
                        // A failed send ends the turn for this connection, and its slot is reset
                        // below. Once the shared byte count reaches the limit, nothing more is
                        // sent but the connections stay open.
                        alive = connection->send(line, 1000);
                        bytes += static_cast<long long>(line.size());
                    }
                } else if (kind == "slow") {
                    alive = connection->send("X", 200);
                } else {
                    // An idle connection writes nothing that could fail, so it has to ask whether
                    // the server has closed it.
                    alive = !connection->closedWithin(1);
                }
                if (!alive) {
                    connection.reset();
                }
            } catch (const std::exception&) {
                // A refused or broken connection is an expected result here. An exception leaving
                // the thread function would terminate the whole program, so the slot is just
                // emptied for the next pass.
                connection.reset();
            }
        }
        // The pause follows a pass over all connections, so each slow one gets about one byte a
        // second. It also delays the reaction to stop by up to that time.
        if (kind == "slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        } else if (kind == "idle") {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::string program = WeblibdProcess::program();
    bool tls = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--weblibd") == 0 && i + 1 < argc) {
            // Takes the next argument as the value and skips it. A final --weblibd without a value
            // is ignored.
            program = argv[++i];
        } else if (std::strcmp(argv[i], "--http") == 0) {
            tls = false;
        }
    }
    // A hostile client's writes meet closed connections.
    std::signal(SIGPIPE, SIG_IGN);
    // Called before any thread starts, so that curl_easy_init does not have to set up the library
    // from several threads at once.
    curl_global_init(CURL_GLOBAL_ALL);
    ScopedTempDir dir;
    TestCertificates certificates;
    const std::string data = dir.file("data");
    constexpr int kSigners = 8;
    {
        // The block closes the database before the server process opens the same folder, and the
        // accounts exist by the time it starts.
        weblibd::WebLibDatabase db(data);
        weblibd::SystemClock clock;
        weblibd::StoreAdmin admin(db, clock);
        for (int i = 0; i < kSigners; ++i) {
            admin.createAccount("reader" + std::to_string(i), "reader-code-" + std::to_string(i));
        }
    }
    std::vector<std::string> args = {"--data", data, "--quiet"};
    if (tls) {
        args.insert(args.end(), {"--cert", certificates.certFile(), "--key", certificates.keyFile()});
    }
    WeblibdProcess server(args, dir.file("server.log"), program);
    const Client client{server.baseUrl(), tls ? certificates.caFile() : std::string()};
    std::printf("weblibd %s over %s\n", program.c_str(), tls ? "HTTPS" : "HTTP");
    // One request is served first, so the "before" figure includes what the server allocates for
    // its first client.
    client.post("GetVersion", "Program=vellum&OS=linux");
    printMemory("before", memoryOf(server.pid()));

    // 1. Abusive connections (4 floods, 100 silent, 50 slow: 154 at most, from other addresses)
    //    while 1,000 legitimate requests are made from four threads.
    std::atomic<bool> stop = false;
    std::atomic<long long> flooded = 0;
    std::vector<std::thread> attackers;
    attackers.emplace_back(
        [&] { attack(server.port(), "127.0.0.2", 4, "flood", tls, certificates.caFile(), stop, flooded); });
    attackers.emplace_back([&] { attack(server.port(), "127.0.0.3", 100, "idle", tls, "", stop, flooded); });
    attackers.emplace_back([&] { attack(server.port(), "127.0.0.4", 50, "slow", tls, "", stop, flooded); });
    // Gives the connections time to build up before the first latency is taken.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Latencies legitimate;
    Memory peakDuring;
    std::atomic<int> next = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(25);
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&] {
            // The counter is shared, so the four threads make 1,000 requests together, not 1,000
            // each. If the deadline comes first, fewer are made and the printed totals are
            // smaller.
            while (next++ < 1000 && Clock::now() < deadline) {
                legitimate.add(client.post("GetVersion", "Program=vellum&OS=linux"));
            }
        });
    }
    // Samples the server's memory while requests are still being handed out. VmRSS can fall again,
    // so the largest sample is kept; VmHWM is the kernel's own peak, so the latest reading is
    // enough and covers spikes between samples.
    while (next < 1000 && Clock::now() < deadline) {
        const Memory now = memoryOf(server.pid());
        peakDuring.rssKiB = std::max(peakDuring.rssKiB, now.rssKiB);
        peakDuring.hwmKiB = now.hwmKiB;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The clients are joined before stop is set, so the abusive connections go on until the last
    // legitimate request has finished.
    for (std::thread& thread : clients) {
        thread.join();
    }
    printMemory("during", peakDuring);
    stop = true;
    for (std::thread& thread : attackers) {
        thread.join();
    }
    std::printf("header flood sent %.1f MB\n", flooded / 1048576.0);
    legitimate.print("legitimate requests meanwhile");
    // Leaves the server time to clear away the closed connections, so that the figure shows what
    // memory it keeps.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    printMemory("after", memoryOf(server.pid()));

    // 2. Failed sign-ins of unknown users (the same slow check as a wrong code), from 6 threads
    //    for 8 s over 250 addresses, while the accounts reader0..7, signed in before, ask again
    //    and again.
    for (int account = 0; account < kSigners; ++account) {
        // Each reader signs in once with the same library it uses in the timed loop, before the
        // guessing threads add their load.
        client.post("GetLabel", "UserID=reader" + std::to_string(account) + "&AccessCode=reader-code-" +
                                    std::to_string(account) + "&LibraryID=lib" + std::to_string(account));
    }
    // The flag is still true from the first part; without this reset the new threads would end at
    // once. The threads of the first part have been joined, so none of them resumes.
    stop = false;
    std::atomic<int> failedChecks = 0;
    std::vector<std::thread> guessers;
    for (int t = 0; t < 6; ++t) {
        guessers.emplace_back([&, t] {
            for (int n = 0; !stop; ++n) {
                const std::string body =
                    "UserID=nobody" + std::to_string(t) + "&AccessCode=guess-" + std::to_string(n) + "&LibraryID=lib";
                const std::string source = "127.0.1." + std::to_string(1 + (t * 1000 + n) % 250);
                // Any answer with status 200 counts as a completed check; time-outs and other
                // statuses are left out of the rate.
                if (client.post("GetLabel", body, source) >= 0) {
                    ++failedChecks;
                }
            }
        });
    }
    Latencies signedIn;
    const auto signStart = Clock::now();
    // One request at a time from this thread, taking the accounts in turn, so each reader asks on
    // every eighth request.
    for (int n = 0; Clock::now() - signStart < std::chrono::seconds(8); ++n) {
        const int account = n % kSigners;
        signedIn.add(client.post("GetLabel", "UserID=reader" + std::to_string(account) + "&AccessCode=reader-code-" +
                                                 std::to_string(account) + "&LibraryID=lib" + std::to_string(account)));
    }
    // The last request may run past the 8 seconds, so the rate is divided by the time actually
    // taken.
    const double seconds = std::chrono::duration<double>(Clock::now() - signStart).count();
    stop = true;
    for (std::thread& thread : guessers) {
        thread.join();
    }
    std::printf("failed sign-ins checked: %.1f per second\n", failedChecks / seconds);
    signedIn.print("signed-in requests meanwhile");
    printMemory("end", memoryOf(server.pid()));
    // Stopped only after the last memory reading, which needs the process to be alive.
    server.stop();
    curl_global_cleanup();
    return 0;
}
