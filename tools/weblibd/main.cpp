// weblibd: the reference web-library server and its admin commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cryptopp/osrng.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/VellumUtilPath.h"
#include "tools/weblibd/ContentsIdStamper.h"
#include "tools/weblibd/DataOwner.h"
#include "tools/weblibd/FaultInjector.h"
#include "common/QNUtilCodec.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StorageSettings.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibServer.h"

namespace weblibd {
namespace {
const char* const kFaultsHelp = R"(
Faults (ENDPOINT = an API name, or "store" for the store's files) are kept in the data folder,
also those given with --fault, until clear-faults; COUNT limits a fault to that many requests;
FAULT = status=CODE | delay=MS | drop | html.
)";

// The values of one command line; what a command does not take stays empty.
struct Arguments {
    std::string data;
    std::string command;
    WebLibServer::Options serve;
    std::vector<std::string> faults;
    bool quiet = false;
    std::string user;
    bool accessCodeStdin = false;
    std::string accessCodeOut;
    StoreAdmin::Publication publication;
    // Kept as text until admin() hands them to parseSale(), so a malformed sale is a run error
    // (exit 1), not a usage error (exit 2).
    std::vector<std::string> sales;
    StoreAdmin::Purchase purchase;
    std::string program;
    std::string os = "*";
    std::string version;
    std::string downloadUrl;
    std::string referUrl;
    bool force = false;
    StorageSettings storage;
    bool secretStdin = false;
    // Holds ENDPOINT:FAULT[:COUNT] for the fault command, but a bare endpoint name, or nothing,
    // for clear-faults.
    std::string fault;
};

// An option whose value may not be empty ("--user ''" is as good as no user).
CLI::Option* required(CLI::Option* option)
{
    // CLI11 reads an empty string from a validator as acceptance. required() refuses an absent
    // option and the check refuses an empty value, so both are needed.
    return option->required()->check(
        CLI::Validator([](const std::string& value) { return value.empty() ? "may not be empty" : ""; }, ""));
}

// The options write straight into args through references, and the callback only names the
// command. So args must outlive parsing, and the server starts only after the whole command line
// has been accepted.
void defineServe(CLI::App& app, Arguments& args)
{
    CLI::App* serve = app.add_subcommand("serve", "answer the web-library protocol and serve the store's files");
    required(serve->add_option("--data", args.data, "folder of the server's state"));
    serve->add_option("--host", args.serve.host, "address to listen on")->default_val("127.0.0.1");
    serve->add_option("--port", args.serve.port, "port; 0 lets the system choose")
        ->default_val(0)
        ->check(CLI::Range(0, 65535));
    CLI::Option* cert = serve->add_option("--cert", args.serve.certPath, "certificate chain (PEM) for HTTPS");
    CLI::Option* key = serve->add_option("--key", args.serve.keyPath, "private key (PEM) for HTTPS");
    // Each needs the other, so HTTPS gets both files or neither; one alone is a usage error.
    cert->needs(key);
    key->needs(cert);
    serve->add_option("--public-url", args.serve.publicUrl, "address clients reach the server at");
    serve->add_option("--fault", args.faults, "ENDPOINT:FAULT[:COUNT], as the fault command")->take_all();
    serve->add_flag("--quiet", args.quiet, "log no requests");
    serve->fallthrough(); // "weblibd serve --config FILE", as the unit starts it
    serve->callback([&args] { args.command = "serve"; });
}

void defineAdmin(CLI::App& app, Arguments& args)
{
    CLI::App* admin = app.add_subcommand("admin", "change the server's state");
    required(admin->add_option("--data", args.data, "folder of the server's state"));
    admin->require_subcommand(1);
    // Set before the commands are added, because a CLI11 subcommand takes this setting from its
    // parent when it is created. It lets --data stand after the command name, as in "admin
    // purchase --data DIR".
    admin->fallthrough();
    // The callback stores the command's name, captured by copy because it runs after this function
    // has returned. admin() compares that name as text, so a command added here needs a branch
    // there, or it would exit with 0 without doing its work.
    const auto command = [&args, admin](const std::string& name, const std::string& help) {
        CLI::App* sub = admin->add_subcommand(name, help);
        sub->callback([&args, name] { args.command = name; });
        return sub;
    };

    CLI::App* account = command("create-account", "create an account");
    required(account->add_option("--user", args.user));
    CLI::Option_group* code = account->add_option_group("access code", "one of");
    code->add_flag("--access-code-stdin", args.accessCodeStdin, "read the access code");
    code->add_option("--access-code-out", args.accessCodeOut, "make one and write it here");
    // Exactly one of the two must be given, which lets admin() take a missing --access-code-stdin
    // to mean --access-code-out.
    code->require_option(1);

    CLI::App* add = command("add-publication", "put a publication in the store; prints its contents ID");
    StoreAdmin::Publication& p = args.publication;
    required(add->add_option("--file", p.file));
    add->add_option("--type", p.type)->default_val("QNPDF");
    add->add_option("--contents-id", p.contentsId);
    add->add_option("--name", p.publishedName, "file name the store publishes");
    add->add_option("--thumb", p.thumbFile, "thumbnail image");
    add->add_option("--title", p.title);
    add->add_option("--author", p.author);
    add->add_option("--keywords", p.keywords);
    add->add_option("--distributor-name", p.distributorName);
    add->add_option("--distributor-url", p.distributorUrl);
    add->add_option("--pages", p.pageCount)->check(CLI::Range(0LL, 999999999999999999LL));
    add->add_option("--sale", args.sales, "\"TITLE|URL|ICON-URL|TYPE\"")->take_all();

    CLI::App* purchase = command("purchase", "sell a content to an account; writes the store's data file");
    StoreAdmin::Purchase& order = args.purchase;
    required(purchase->add_option("--user", order.userId));
    required(purchase->add_option("--contents-id", order.contentsId));
    required(purchase->add_option("--library-id", order.libraryId));
    required(purchase->add_option("--out", order.outPath));
    purchase->add_option("--download-id", order.downloadId);
    purchase->add_option("--tag", order.tag);
    purchase->add_flag("--global-id", order.includeGlobalId);
    purchase->add_option("--base-url", order.baseUrl);

    CLI::App* update = command("set-update", "announce a program version");
    required(update->add_option("--program", args.program));
    update->add_option("--os", args.os)->default_val("*");
    required(update->add_option("--version", args.version));
    required(update->add_option("--download-url", args.downloadUrl));
    required(update->add_option("--refer-url", args.referUrl));
    update->add_flag("--force", args.force);

    CLI::App* storage = command("set-storage", "name the cloud storage the server signs for");
    // The default comes from the value StorageSettings starts with, so the help shows it and there
    // is no second copy to keep in step.
    storage->add_option("--host", args.storage.host)->default_val(args.storage.host);
    required(storage->add_option("--bucket", args.storage.bucket));
    required(storage->add_option("--access-id", args.storage.accessId));
    storage->add_flag("--secret-stdin", args.secretStdin, "read the secret key");

    CLI::App* fault = command("fault", "make an endpoint fail");
    required(fault->add_option("FAULT", args.fault, "ENDPOINT:FAULT[:COUNT]"));
    CLI::App* clear = command("clear-faults", "forget the faults of one endpoint, or all");
    clear->add_option("ENDPOINT", args.fault);
}

// Takes digits only, so signs, blanks and an empty text are refused. At most 18 digits pass:
// 999999999999999999 is below the long long limit of 9223372036854775807, so stoll cannot
// overflow.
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
    // getline has already removed the newline; this strips the carriage return that a CRLF line
    // leaves, so "abc\r\n" gives "abc". End of input gives an empty string.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

void writePrivateFile(const std::string& path, const std::string& text)
{
    // The mode given here applies only to a file this call creates; O_TRUNC empties an existing
    // one before its mode is changed.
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
    // Splits at each bar and keeps empty fields: "A|B||2" gives A, B, an empty icon address and 2.
    // A text that ends in a bar gives an empty last field, because substr() accepts a start equal
    // to the length.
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
    // An empty type is turned into "0" first, since number() refuses an empty text: "A|B|C|" is a
    // sale of type 0.
    StoreAdmin::Sale sale{parts[0], parts[1], parts[2],
                          static_cast<int>(number("the sale type", parts[3].empty() ? "0" : parts[3].substr(0, 9)))};
    return sale;
}

int serve(const Arguments& args)
{
    WebLibServer::Options options = args.serve;
    options.dataDir = args.data;
    options.logRequests = !args.quiet;
    // SIGINT and SIGTERM end the server cleanly: a thread of its own waits for them, the request
    // threads (created later) inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before any thread is started here: a thread with these signals unblocked could take
    // SIGTERM with its default action, which ends the process at once without server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    WebLibServer server(options);
    // Set before bind(), so that the first request already meets them.
    for (const std::string& fault : args.faults) {
        FaultInjector::setFromOption(server.database(), fault);
    }
    // Comes before the address is printed, because port 0 gets its real number only when the
    // socket is bound.
    server.bind();
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    std::printf("weblibd listening on %s\n", server.baseUrl().c_str());
    // stdout is fully buffered when it is a pipe or a file; without the flush, a process waiting
    // for the address line might not see it while listen() runs.
    std::fflush(stdout);
    server.listen();
    // The stopper has inherited the blocked mask, so SIGTERM ends its sigwait() and not the
    // process. Without it, join() would wait on if listen() returned before any signal came.
    pthread_kill(stopper.native_handle(), SIGTERM); // in case listening ended by itself
    stopper.join();
    std::fprintf(stderr, "weblibd: stopped\n");
    return 0;
}

int admin(const Arguments& args)
{
    const std::string& command = args.command;
    DataOwner::become(args.data);
    WebLibDatabase db(args.data);
    SystemClock clock;
    StoreAdmin store(db, clock);

    if (command == "create-account") {
        std::string code;
        if (args.accessCodeStdin) {
            code = readSecretLine();
        } else {
            QNBytes random(16);
            CryptoPP::AutoSeededRandomPool().GenerateBlock(random.data(), random.size());
            code = QNUtil::base16enc(random);
            // Written before the account is created: if the file cannot be written, the exception
            // prevents an account whose code nobody has.
            writePrivateFile(args.accessCodeOut, code + "\n");
        }
        store.createAccount(args.user, code);
        std::printf("account %s created\n", args.user.c_str());
    } else if (command == "add-publication") {
        StoreAdmin::Publication p = args.publication;
        // Parsed before addPublication() is called, so a malformed sale stops the command before
        // the publication is added.
        for (const std::string& sale : args.sales) {
            p.sales.push_back(parseSale(sale));
        }
        auto stamper = makeContentsIdStamper();
        if (!stamper->writesTag()) {
            // Goes to stderr, so that stdout carries only the contents ID for a script to read.
            std::fprintf(stderr, "weblibd: this build has no contents-ID stamper; the file is stored unchanged\n");
        }
        std::printf("%s\n", store.addPublication(p, *stamper).c_str());
    } else if (command == "purchase") {
        std::printf("%s\n", store.purchase(args.purchase).c_str());
    } else if (command == "set-update") {
        store.setUpdate(args.program, args.os, args.version, args.downloadUrl, args.referUrl, args.force);
    } else if (command == "set-storage") {
        StorageSettings settings = args.storage;
        if (args.secretStdin) {
            settings.secretKey = readSecretLine();
        }
        // Held through save(). The secret is read before this point, so the lock is not held while
        // the command waits for input.
        auto lock = db.lock();
        StorageSettings::save(db, settings);
    } else if (command == "fault") {
        FaultInjector::setFromOption(db, args.fault);
    } else if (command == "clear-faults") {
        FaultInjector::clear(db, args.fault);
    }
    return 0;
}
} // namespace
} // namespace weblibd

// Parses the command line, then runs the command it named. The exit code is 0 for success, help
// and version, 1 for an exception while the command runs, and 2 for a refused command line.
int main(int argc, char** argv)
{
    using namespace weblibd;
    // A client that goes away mid-answer must not end the server.
    ::signal(SIGPIPE, SIG_IGN);
    CLI::App app("weblibd: the reference web-library server and its admin commands", "weblibd");
    app.footer(kFaultsHelp);
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("weblibd ") + VellumUtil::kAppVersion);
    // The service's settings file: a [serve] section with the serve command's options by their
    // long names. A key the command does not know is refused, as a mistyped option is.
    app.set_config("--config", "", "settings file (a [serve] section: host, port, cert, key, public-url)");
    app.allow_config_extras(false);
    Arguments args;
    defineServe(app, args);
    defineAdmin(app, args);
    try {
        // In CLI11 the help and version requests are ParseError types too, so their handlers must
        // stand before the general one, or they would end with exit 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& e) {
        // A command line the server does not take: the reason and the usage, exit 2.
        std::fprintf(stderr, "weblibd: %s\n", e.what());
        std::fputs(app.help().c_str(), stderr);
        return 2;
    }
    try {
        // Parsing demands a subcommand, and its callback has set the command by now, so anything
        // but "serve" is one of the admin commands.
        return args.command == "serve" ? serve(args) : admin(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "weblibd: %s\n", e.what());
        return 1;
    }
}
