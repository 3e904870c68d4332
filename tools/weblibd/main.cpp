// weblibd: the reference web-library server and its admin commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cryptopp/osrng.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ContentsIdStamper.h"
#include "FaultInjector.h"
#include "QNUtilCodec.h"
#include "ServerClock.h"
#include "StorageSettings.h"
#include "StoreAdmin.h"
#include "WebLibServer.h"

namespace {
const char* const kUsage = R"(usage:
  weblibd serve --data DIR [--host 127.0.0.1] [--port 0] [--cert PEM --key PEM]
                [--public-url URL] [--fault ENDPOINT:FAULT[:COUNT]]... [--quiet]
  weblibd admin --data DIR COMMAND [options]

admin commands:
  create-account --user ID (--access-code-stdin | --access-code-out FILE)
  add-publication --file PATH [--type QNPDF] [--contents-id ID] [--name FILE-NAME] [--thumb IMAGE]
                  [--title T] [--author A] [--keywords K] [--distributor-name N] [--distributor-url U]
                  [--pages N] [--sale "TITLE|URL|ICON-URL|TYPE"]...
  purchase --user ID --contents-id ID --library-id ID --out FILE [--download-id ID] [--tag PATH]
           [--global-id] [--base-url URL]
  set-update --program NAME [--os OS] --version V --download-url URL --refer-url URL [--force]
  set-storage --bucket B --access-id ID [--host HOST] [--secret-stdin]
  fault ENDPOINT:FAULT[:COUNT]      FAULT = status=CODE | delay=MS | drop | html
  clear-faults [ENDPOINT]

Faults (ENDPOINT = an API name, or "store" for the store's files) are kept in the data folder,
also those given with --fault, until clear-faults; COUNT limits a fault to that many requests.
)";

// "--name value" options (repeatable), "--flag" switches and positional words.
struct Arguments {
    std::multimap<std::string, std::string> options;
    std::vector<std::string> words;

    static Arguments parse(int argc, char** argv, int first, const std::vector<std::string>& switches)
    {
        Arguments args;
        for (int i = first; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg.rfind("--", 0) != 0) {
                args.words.push_back(arg);
                continue;
            }
            std::string name = arg.substr(2);
            bool isSwitch = std::find(switches.begin(), switches.end(), name) != switches.end();
            if (isSwitch) {
                args.options.emplace(name, "1");
            } else if (i + 1 < argc) {
                args.options.emplace(name, argv[++i]);
            } else {
                throw std::invalid_argument("option --" + name + " needs a value");
            }
        }
        return args;
    }
    std::string get(const std::string& name, const std::string& fallback = {}) const
    {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
    std::string need(const std::string& name) const
    {
        auto it = options.find(name);
        if (it == options.end() || it->second.empty()) {
            throw std::invalid_argument("option --" + name + " is needed");
        }
        return it->second;
    }
    std::vector<std::string> all(const std::string& name) const
    {
        std::vector<std::string> values;
        auto [begin, end] = options.equal_range(name);
        for (auto it = begin; it != end; ++it) {
            values.push_back(it->second);
        }
        return values;
    }
    bool has(const std::string& name) const { return options.count(name) != 0; }
};

long long number(const std::string& name, const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        throw std::invalid_argument(name + " is a whole number: " + text);
    }
    return std::stoll(text);
}

std::string readSecretLine()
{
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

void writePrivateFile(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // An existing file keeps its mode through O_CREAT: close it to others before the code goes in.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
    }
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot write " + path);
    }
    ::close(fd);
}

StoreAdmin::Sale parseSale(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    if (parts.size() != 4) {
        throw std::invalid_argument("a sale is \"TITLE|URL|ICON-URL|TYPE\": " + text);
    }
    StoreAdmin::Sale sale{parts[0], parts[1], parts[2],
                          static_cast<int>(number("the sale type", parts[3].empty() ? "0" : parts[3].substr(0, 9)))};
    return sale;
}

int serve(const Arguments& args)
{
    WebLibServer::Options options;
    options.dataDir = args.need("data");
    options.host = args.get("host", "127.0.0.1");
    std::string port = args.get("port", "0");
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535) {
        throw std::invalid_argument("--port is a number from 0 (the system chooses) to 65535");
    }
    options.port = std::stoi(port);
    options.certPath = args.get("cert");
    options.keyPath = args.get("key");
    options.publicUrl = args.get("public-url");
    options.logRequests = !args.has("quiet");
    if (options.certPath.empty() != options.keyPath.empty()) {
        throw std::invalid_argument("--cert and --key go together");
    }
    // SIGINT and SIGTERM end the server cleanly: a thread of its own waits for them, the request
    // threads (created later) inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    WebLibServer server(options);
    for (const std::string& fault : args.all("fault")) {
        FaultInjector::setFromOption(server.database(), fault);
    }
    server.bind();
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    std::printf("weblibd listening on %s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    server.listen();
    pthread_kill(stopper.native_handle(), SIGTERM); // in case listening ended by itself
    stopper.join();
    std::fprintf(stderr, "weblibd: stopped\n");
    return 0;
}

int admin(const Arguments& args)
{
    if (args.words.empty()) {
        throw std::invalid_argument("admin needs a command");
    }
    const std::string& command = args.words[0];
    WebLibDatabase db(args.need("data"));
    SystemClock clock;
    StoreAdmin store(db, clock);

    if (command == "create-account") {
        std::string code;
        if (args.has("access-code-stdin")) {
            code = readSecretLine();
        } else {
            std::string out = args.need("access-code-out");
            QNBytes random(16);
            CryptoPP::AutoSeededRandomPool().GenerateBlock(random.data(), random.size());
            code = QNUtil::base16enc(random);
            writePrivateFile(out, code + "\n");
        }
        store.createAccount(args.need("user"), code);
        std::printf("account %s created\n", args.need("user").c_str());
    } else if (command == "add-publication") {
        StoreAdmin::Publication p;
        p.file = args.need("file");
        p.type = args.get("type", "QNPDF");
        p.contentsId = args.get("contents-id");
        p.publishedName = args.get("name");
        p.thumbFile = args.get("thumb");
        p.title = args.get("title");
        p.author = args.get("author");
        p.keywords = args.get("keywords");
        p.distributorName = args.get("distributor-name");
        p.distributorUrl = args.get("distributor-url");
        if (args.has("pages")) {
            p.pageCount = number("--pages", args.get("pages"));
        }
        for (const std::string& sale : args.all("sale")) {
            p.sales.push_back(parseSale(sale));
        }
        auto stamper = makeContentsIdStamper();
        if (!stamper->writesTag()) {
            std::fprintf(stderr, "weblibd: this build has no contents-ID stamper; the file is stored unchanged\n");
        }
        std::printf("%s\n", store.addPublication(p, *stamper).c_str());
    } else if (command == "purchase") {
        StoreAdmin::Purchase p;
        p.userId = args.need("user");
        p.contentsId = args.need("contents-id");
        p.libraryId = args.need("library-id");
        p.outPath = args.need("out");
        p.downloadId = args.get("download-id");
        p.tag = args.get("tag");
        p.includeGlobalId = args.has("global-id");
        p.baseUrl = args.get("base-url");
        std::printf("%s\n", store.purchase(p).c_str());
    } else if (command == "set-update") {
        store.setUpdate(args.need("program"), args.get("os", "*"), args.need("version"), args.need("download-url"),
                        args.need("refer-url"), args.has("force"));
    } else if (command == "set-storage") {
        StorageSettings settings;
        settings.host = args.get("host", settings.host);
        settings.bucket = args.need("bucket");
        settings.accessId = args.need("access-id");
        if (args.has("secret-stdin")) {
            settings.secretKey = readSecretLine();
        }
        auto lock = db.lock();
        StorageSettings::save(db, settings);
    } else if (command == "fault") {
        if (args.words.size() != 2) {
            throw std::invalid_argument("fault needs ENDPOINT:FAULT[:COUNT]");
        }
        FaultInjector::setFromOption(db, args.words[1]);
    } else if (command == "clear-faults") {
        FaultInjector::clear(db, args.words.size() > 1 ? args.words[1] : std::string());
    } else {
        throw std::invalid_argument("unknown admin command " + command);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A client that goes away mid-answer must not end the server.
    ::signal(SIGPIPE, SIG_IGN);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    try {
        std::string mode = argv[1];
        std::vector<std::string> switches = {"quiet", "access-code-stdin", "global-id", "force", "secret-stdin"};
        Arguments args = Arguments::parse(argc, argv, 2, switches);
        if (mode == "serve") {
            return serve(args);
        }
        if (mode == "admin") {
            return admin(args);
        }
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "weblibd: %s\n", e.what());
        return 1;
    }
}
