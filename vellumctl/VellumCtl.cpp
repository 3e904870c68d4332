/*
 * Checks a command line against a grammar for each command, carries the command out or hands it to
 * its own class, and turns exceptions into messages and exit statuses. run takes the options
 * before the command, then calls dispatch, which parses the rest, does the startup that command
 * needs and only then runs it. A UsageError or NotFoundError ends in status 2, other exceptions in
 * status 1 through reportError. The location options are kept as environment variables, so they
 * must be handled before a path is asked for.
 */
#include "vellumctl/VellumCtl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <termios.h>
#include <unistd.h>

#include "library/AccountStore.h"
#include "vellumctl/CommandArguments.h"
#include "library/ContentsReader.h"
#include "library/DebugModeNotice.h"
#include "vellumctl/DownloadCommand.h"
#include "library/ErrorReport.h"
#include "vellumctl/JsonOutput.h"
#include "library/LabelSelection.h"
#include "library/LibraryDescription.h"
#include "database/LibraryRunLock.h"
#include "library/LibraryStartup.h"
#include "vellumctl/IndexCommand.h"
#include "vellumctl/LabelCommand.h"
#include "vellumctl/ListCommand.h"
#include "vellumctl/NotFoundError.h"
#include "vellumctl/OrganiseCommand.h"
#include "acquisition/OpenContentsFile.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "vellumctl/SyncCommand.h"
#include "vellumctl/TerminalProgress.h"
#include "vellumctl/TerminalText.h"
#include "vellumctl/TextSearchCommand.h"
#include "vellumctl/UsageError.h"
#include "common/VellumConfigFile.h"
#include "common/VellumServerUtil.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

// A request the library cannot serve (no such label or content): exit status 1.
[[noreturn]] void failure(const std::string& text)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, text);
}

std::string libraryPath()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

// Reads one line without echoing it when standard input is a terminal.
std::string readSecretLine(std::FILE* prompt)
{
    // When input comes from a pipe or a file there is no prompt and no terminal setting is
    // touched, so a script can feed the line.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        std::fputs("Access code: ", prompt);
        std::fflush(prompt);
        ::tcgetattr(STDIN_FILENO, &saved);
        // Only ECHO is cleared, and in a copy: the terminal's line editing goes on working, and
        // the saved settings can be put back as they were.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // At the end of input the line stays empty, which account refuses.
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the prompt's line is ended here.
        std::fputc('\n', prompt);
    }
    // getline removes the line feed only; from a line that ends in CR LF the carriage return would
    // otherwise become part of the access code.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The text output names keys with hyphens where JSON has underscores.
std::string textKey(std::string key)
{
    // For example download_id is printed as download-id.
    std::replace(key.begin(), key.end(), '_', '-');
    return key;
}

} // namespace

// The caller chooses the stream: the output stream when help was asked for, the error stream after
// a mistake. The text is not derived from kGrammars in dispatch, so a changed option has to be
// entered in both places.
void VellumCtl::printUsage(std::FILE* out)
{
    std::fputs("usage: vellumctl [--bundle DIR] [--library DIR] [--verbose] COMMAND | --version\n"
               "  --bundle DIR                           a self-contained application folder (resources, library)\n"
               "  --library DIR                          the folder that holds the library (DIR/Vellum)\n"
               "  --verbose                              add the technical details to an error\n"
               "  init                                   create or open the library\n"
               "  account --user ID                      record the account (access code read from standard input)\n"
               "  add DATAFILE                           register a store's data file\n"
               "  list [--label PATH | --trash] [--sort FIELD] [--reverse] [--json]\n"
               "                                         id, download ID, type, title, author, label, file present;\n"
               "                                         a label takes in the labels below it; newest download first\n"
               "  search TEXT... [--label PATH | --trash] [--sort FIELD] [--reverse] [--json]\n"
               "                                         the contents whose title, author, distributor or keywords\n"
               "                                         hold every word (case and accents do not matter)\n"
               "                                         FIELD: title, author, distributor, downloaded, last-opened\n"
               "                                         (texts A to Z, dates newest first, never opened last)\n"
               "  search --text WORDS... [--json]        the contents whose text holds every word (\"a phrase\" in\n"
               "                                         quotes), best first, with the page and a snippet\n"
               "  index [--status | --rebuild] [--json]  read new and changed contents into the text index (Ctrl-C\n"
               "                                         stops, the next run goes on); --status: what it holds\n"
               "  labels [--json]                        label ID and name of every label\n"
               "  info [ID] [--json]                     the library (place, IDs, server, debug mode), or\n"
               "                                         everything the library knows of one content\n"
               "  sync [--download]                      synchronise with the web library and cloud storage\n"
               "  download (ID | --all)                  fetch content files that are not on this computer\n"
               "  move ID... --label PATH [--json]       file contents under a label (or Unlabeled, or the trash)\n"
               "  trash ID... [--json]                   move contents to the trash; they keep their label\n"
               "  restore ID... [--json]                 take contents out of the trash, back under their label\n"
               "  export ID... --to DIR [--json]         copy contents into DIR as \"Author - Title.pdf\",\n"
               "                                         never overwriting a file there\n"
               "  open ID [--json]                       open a content with the desktop's application (xdg-open)\n"
               "  label add PATH [--json]                add a label (below an existing one for \"A/B\")\n"
               "  label rename PATH NEWNAME [--json]     rename a label; the labels below it follow\n"
               "  label remove PATH [--json]             remove a label and those below it; their contents go\n"
               "                                         to the trash\n"
               "Changes reach the web library at once, or with the next sync when it cannot be reached.\n",
               out);
}

// Returns the exit status: 0 when done, 1 for a failure or no command at all, 2 for a command line
// that is refused. Some commands pass back a status of their own through dispatch.
int VellumCtl::run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = arguments;
    // Options before the command: where the application and the library are.
    static const std::map<std::string, const char*> kLocationOptions = {{"--bundle", "VELLUM_BUNDLE"},
                                                                        {"--library", "VELLUM_LIBRARY"}};
    // Stops at the first argument that is none of these options; that one is the command. The
    // options may come in any order, and of a repeated folder option the last one holds, because
    // setenv overwrites.
    while (!args.empty() && (kLocationOptions.count(args[0]) || args[0] == "--verbose")) {
        if (args[0] == "--verbose") {
            m_verbose = true;
            args.erase(args.begin());
            continue;
        }
        if (args.size() < 2 || args[1].empty()) {
            std::fprintf(m_err, "vellumctl: %s needs a folder\n", args[0].c_str());
            printUsage(m_err);
            return 2;
        }
        // The path is made absolute against the current folder, so a later change of folder cannot
        // alter its meaning: "lib/../books" typed in /data becomes /data/books. If that fails, the
        // typed text is used. lexically_normal works on the text alone and does not follow
        // symbolic links.
        std::error_code error;
        const auto folder = std::filesystem::absolute(args[1], error);
        ::setenv(kLocationOptions.at(args[0]), (error ? args[1] : folder.lexically_normal().string()).c_str(), 1);
        // The option and its folder go together, so args[0] is again the next thing to read.
        args.erase(args.begin(), args.begin() + 2);
    }
    // Stands after the loop, so a --bundle given before it is already in the environment when the
    // main bundle is asked. Without a version there, the built-in one is printed.
    if (!args.empty() && args[0] == "--version") {
        std::fprintf(m_out, "vellumctl %s\n",
                     QNBundle::mainBundle()->infoValue("CFBundleVersion").value_or(VellumUtil::kAppVersion).c_str());
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // A call without a command is a mistake: usage on the error stream and status 1. A request
        // for help prints the same text to the output stream with status 0.
        printUsage(args.empty() ? m_err : m_out);
        return args.empty() ? 1 : 0;
    }
    // A synchronisation or registration that finds another run on the library says why it waits.
    LibraryRunLock::SetWaitNotice([err = m_err] {
        // The text is looked up when the notice is needed. The lambda holds a copy of the stream
        // pointer and not `this`, so it does not depend on this object's lifetime.
        const std::string text =
            QNBundle::mainBundle()->localizedString(LibraryRunLock::kWaitingMessageKey, std::nullopt);
        // Flushed at once, because the wait for the lock follows and a buffered notice would come
        // too late.
        std::fprintf(err, "%s\n", text.c_str());
        std::fflush(err);
    });
    try {
        return dispatch(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& error) {
        // Line breaks in the message are kept here, while reportError turns them into spaces.
        std::fprintf(m_err, "vellumctl: %s\n", TerminalText::Printable(error.what(), true).c_str());
        printUsage(m_err);
        return 2;
    } catch (const NotFoundError& error) {
        // The usage is left out: the command line was well formed, and only its operand names
        // nothing the library has.
        std::fprintf(m_err, "vellumctl: %s\n", TerminalText::Printable(error.what(), true).c_str());
        return 2;
    } catch (...) {
        // current_exception refers to the caught exception only while this handler runs, so the
        // report has to be made inside it.
        reportError(std::current_exception());
    }
    return 1;
}

// Prints one sentence for the exception. The details follow only with --verbose and only if there
// are some, so a plain run shows a single line.
void VellumCtl::reportError(const std::exception_ptr& error)
{
    const ErrorReport report = ErrorReport::Of(error);
    std::fprintf(m_err, "vellumctl: %s\n", TerminalText::Printable(report.sentence).c_str());
    if (m_verbose && !report.details.empty())
        std::fprintf(m_err, "details: %s\n", TerminalText::Printable(report.details).c_str());
}

// Runs one command and returns its status; index, sync, download and export give their own, the
// others 0 unless they throw. The order matters: first the grammar and the option combinations,
// then the account or library check, then the set-up for the web library, and the command last. A
// refused command line therefore ends before startup has run.
int VellumCtl::dispatch(const std::string& command, const std::vector<std::string>& args)
{
    using Grammar = CommandArguments::Grammar;
    // A new command needs an entry here, a branch in the chain below and a line in the usage, and
    // a place in kNeedLibrary if it works on an existing library. operands takes the least and the
    // greatest number: label allows 2 to 3, because "label add PATH" has two and "label rename
    // PATH NEWNAME" has three.
    static const std::map<std::string, Grammar> kGrammars = {
        {"init", Grammar()},
        {"account", Grammar().option("--user").option("--access-code")},
        {"add", Grammar().operands(1, 1)},
        {"list", Grammar().option("--label").flag("--trash").option("--sort").flag("--reverse").flag("--json")},
        {"search", Grammar()
                       .option("--label")
                       .flag("--trash")
                       .option("--sort")
                       .flag("--reverse")
                       .flag("--json")
                       .flag("--text")
                       .operands(1, SIZE_MAX)},
        {"index", Grammar().flag("--status").flag("--rebuild").flag("--json")},
        {"labels", Grammar().flag("--json")},
        {"info", Grammar().operands(0, 1).flag("--json")},
        {"sync", Grammar().flag("--download")},
        {"download", Grammar().flag("--all").operands(0, 1)},
        {"move", Grammar().option("--label").flag("--json").operands(1, SIZE_MAX)},
        {"trash", Grammar().flag("--json").operands(1, SIZE_MAX)},
        {"restore", Grammar().flag("--json").operands(1, SIZE_MAX)},
        {"export", Grammar().option("--to").flag("--json").operands(1, SIZE_MAX)},
        {"open", Grammar().flag("--json").operands(1, 1)},
        {"label", Grammar().flag("--json").operands(2, 3)},
    };
    // Commands that only read or change an existing library: a mistyped --library never
    // creates one (only init does).
    static const std::set<std::string> kNeedLibrary = {"list",    "search", "labels", "info",  "move", "trash",
                                                       "restore", "export", "open",   "label", "index"};
    // Looked up before anything is parsed, since without a grammar the arguments cannot be read.
    const auto grammar = kGrammars.find(command);
    if (grammar == kGrammars.end())
        throw UsageError("unknown command \"" + command + "\".");
    // The whole command line is checked before anything else happens.
    Grammar accepted = grammar->second;
    // --verbose is added to a copy, so each command takes it without naming it in the table, and
    // the shared table stays as it is.
    const CommandArguments arguments(command, args, accepted.flag("--verbose"));
    // Joined with the earlier value, so a --verbose given before the command is not lost when none
    // follows it.
    m_verbose = m_verbose || arguments.flag("--verbose");
    // One grammar serves both kinds of search and so accepts these options; the combination with
    // --text can only be refused here.
    if (command == "search" && arguments.flag("--text") &&
        (arguments.value("--label") || arguments.flag("--trash") || arguments.value("--sort") ||
         arguments.flag("--reverse")))
        throw UsageError("search --text: the text index covers the whole library, best hits first (no --label, "
                         "--trash, --sort or --reverse).");
    // Equal sides mean both or neither was given. "--all" alone compares true with false and
    // passes, an ID alone compares false with true and passes, and "--all 5" compares true with
    // true and is refused.
    if (command == "download" && arguments.flag("--all") == !arguments.operands().empty())
        throw UsageError("download: give a content id or --all.");
    if (command == "add" || command == "sync" || command == "download") {
        warnInDebugMode();
        // Without an account the server could only refuse: say what is missing instead.
        LibraryStartup::Run();
        // Asked after startup and before the command's own work, so a library without an account
        // gets this hint and no request to the server.
        if (!AccountStore::HasAccount())
            failure("this library has no account yet: record it with \"vellumctl account --user ID\" first.");
    }
    if (kNeedLibrary.count(command)) {
        // The check comes before startup, so a folder without a library is refused before startup
        // work is done for it.
        requireLibrary();
        LibraryStartup::Run();
    }
    // These tell the web library what they changed.
    if (command == "move" || command == "restore" || command == "open" || command == "label") {
        // The warning goes to the error stream, so a --json document on the output stream stays
        // intact. trash is not in this group because it sends no message.
        warnInDebugMode();
        VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    }
    // An unknown name cannot get here, since the lookup in kGrammars has refused it. A command
    // entered in the table but not in this chain would do nothing and return 0. The two search
    // branches must keep their order, because the second one takes whatever the first leaves.
    if (command == "init")
        init();
    else if (command == "account")
        account(arguments);
    else if (command == "add")
        add(arguments);
    else if (command == "list")
        ListCommand(m_out).run(arguments, std::nullopt);
    else if (command == "search" && arguments.flag("--text"))
        TextSearchCommand(m_out).run(arguments);
    else if (command == "search")
        ListCommand(m_out).run(arguments, searchTextOf(arguments));
    else if (command == "index")
        return IndexCommand(m_out, m_err).run(arguments);
    else if (command == "labels")
        labels(arguments);
    else if (command == "info")
        info(arguments);
    else if (command == "sync")
        return SyncCommand(m_out, m_err).run(arguments.flag("--download"));
    else if (command == "download")
        return DownloadCommand(m_out, m_err).run(arguments.flag("--all") ? "--all" : arguments.operands()[0]);
    else if (command == "move")
        OrganiseCommand(m_out, m_err).move(arguments);
    else if (command == "trash")
        OrganiseCommand(m_out, m_err).trash(arguments);
    else if (command == "restore")
        OrganiseCommand(m_out, m_err).restore(arguments);
    else if (command == "export")
        return OrganiseCommand(m_out, m_err).exportTo(arguments);
    else if (command == "open")
        OrganiseCommand(m_out, m_err).open(arguments);
    else if (command == "label")
        LabelCommand(m_out).run(arguments);
    return 0;
}

// Only looks for the database file and neither opens nor creates it. A directory of that name, or
// a place that cannot be examined, counts as no library too.
void VellumCtl::requireLibrary()
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(libraryPath(), error))
        failure("no library in " + VellumUtil::GetMyAppPath() + " (\"vellumctl init\" creates one there).");
}

// The one library call here is LibraryDescription::Current(), and its result is printed. dispatch
// does not ask requireLibrary for this command, because the library may not exist yet.
void VellumCtl::init()
{
    const auto library = VellumLibrary::LibraryDescription::Current();
    std::fprintf(m_out, "library: %s\nlibrary id: %s\n", TerminalText::Printable(library.folder).c_str(),
                 TerminalText::Printable(library.libraryId).c_str());
    // The line is left out when there is no notice, whereas libraryInfo prints "off" in that case.
    if (library.debugNotice)
        std::fprintf(m_out, "debug mode: %s\n", TerminalText::Printable(*library.debugNotice).c_str());
}

// Prints a line only when there is a notice. It is a warning and no refusal: the command goes on.
void VellumCtl::warnInDebugMode()
{
    if (auto notice = DebugModeNotice::Text())
        std::fprintf(m_err, "warning: %s\n", TerminalText::Printable(*notice).c_str());
}

// Serves info without an ID. The two forms differ in detail: JSON has keys with underscores and
// null for no debug mode, the text has keys with spaces and the word "off".
void VellumCtl::libraryInfo(bool json)
{
    const auto library = VellumLibrary::LibraryDescription::Current();
    if (json) {
        // ordered_json prints the keys in the order written here. Both branches of the debug_mode
        // choice are given the same type, since the conditional needs one; the default value is
        // null.
        const nlohmann::ordered_json document = {
            {"library", library.folder},
            {"library_id", library.libraryId},
            {"user", library.userId},
            {"web_library", library.webLibrary},
            {"debug_mode",
             library.debugNotice ? nlohmann::ordered_json(*library.debugNotice) : nlohmann::ordered_json()},
        };
        JsonOutput::Print(m_out, document);
        return;
    }
    // Values pass through Printable in this one place, so a new field printed with `line` is
    // filtered as well.
    auto line = [&](const char* key, const std::string& value) {
        std::fprintf(m_out, "%s: %s\n", key, TerminalText::Printable(value).c_str());
    };
    line("library", library.folder);
    line("library id", library.libraryId);
    line("user", library.userId);
    line("web library", library.webLibrary);
    line("debug mode", library.debugNotice.value_or("off"));
}

// Takes the user ID from the option and the code from standard input, saves both and confirms with
// the user ID alone; the code is not printed.
void VellumCtl::account(const CommandArguments& arguments)
{
    const auto user = arguments.value("--user");
    // The grammar allows --user to be absent, so it is tested here, before a code is asked for.
    if (!user || user->empty())
        throw UsageError("account: option --user is required.");
    std::string code;
    if (const auto given = arguments.value("--access-code")) {
        // Kept only so that old scripts still run: a command line is visible to every local user
        // (ps, /proc) and stays in the shell's history.
        std::fputs("vellumctl: warning: --access-code shows the code to other users of this computer and is "
                   "deprecated; give the code on standard input instead.\n",
                   m_err);
        code = *given;
    } else {
        // The prompt goes to the error stream, so redirected output holds only the account line.
        code = readSecretLine(m_err);
    }
    // Catches an empty line, the end of input and an empty option value alike, before anything is
    // saved.
    if (code.empty())
        failure("the access code is empty.");

    AccountStore::Save(*user, code);
    std::fprintf(m_out, "account: %s\n", TerminalText::Printable(*user).c_str());
}

// Registers one data file and prints the label text that OpenFile fills in. The grammar demands
// exactly one operand, so index 0 exists.
void VellumCtl::add(const CommandArguments& arguments)
{
    LibraryStartup::Run();
    VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    std::string label;
    {
        // The block ends the bar before the result is printed: its destructor finishes the line
        // that the last drawing left open.
        TerminalProgress progress(m_err);
        OpenFile(arguments.operands()[0], &progress, label);
    }
    std::fprintf(m_out, "added: %s\n", TerminalText::Printable(label).c_str());
}

// Joins the operands with single spaces, so red and hat typed as two operands give the same text
// as "red hat" typed as one.
std::string VellumCtl::searchTextOf(const CommandArguments& arguments)
{
    std::string text;
    for (const std::string& word : arguments.operands())
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Lists the labels in the order ReadLabelRows gives them, one line each with a tab between ID and
// name, or as an array.
void VellumCtl::labels(const CommandArguments& arguments)
{
    LibraryStartup::Run();
    std::vector<VellumDB_labeltable> rows = VellumLibrary::ReadLabelRows(libraryPath());
    // A label is hidden by any flag other than 0, while contents in this program are tested for
    // exactly 1.
    std::erase_if(rows, [](const VellumDB_labeltable& row) { return row.delete_flag != 0; });
    if (arguments.flag("--json")) {
        // A label without an ID or a name is still listed, with an empty string in that place, so
        // the two columns or keys are there for each row.
        nlohmann::json array = nlohmann::json::array();
        for (const auto& row : rows)
            array.push_back({{"label_id", row.label_id.value_or("")}, {"name", row.name.value_or("")}});
        JsonOutput::Print(m_out, array);
        return;
    }
    for (const auto& row : rows)
        std::fprintf(m_out, "%s\t%s\n", TerminalText::Printable(row.label_id.value_or("")).c_str(),
                     TerminalText::Printable(row.name.value_or("")).c_str());
}

// Shows one content, or the library when no ID is given. Unlike the ID check in OrganiseCommand,
// this one accepts a row marked deleted and shows the flag under "deleted".
void VellumCtl::info(const CommandArguments& arguments)
{
    const bool json = arguments.flag("--json");
    if (arguments.operands().empty())
        return libraryInfo(json);
    const std::string& given = arguments.operands()[0];
    LibraryStartup::Run();
    ContentsReader reader(libraryPath());
    const auto id = static_cast<std::int32_t>(std::atoi(given.c_str()));
    const auto row = reader.contentsOf(id);
    if (!row)
        failure("no content with id " + given + ".");
    // A content may lack an info row; it then shows empty texts and the default page count.
    const auto info = reader.infoOf(id).value_or(VellumDB_contentsinfotable{});
    const auto tag = reader.tagOf(id);
    // A content without a tag has an empty label, and the label rows are not read for it.
    const std::string label = tag ? VellumLibrary::LabelNameOf(*tag, VellumLibrary::ReadLabelRows(libraryPath())) : "";
    // Keys in the order they are printed; numbers stay numbers in JSON.
    nlohmann::ordered_json document = {
        {"id", row->id},
        {"download_id", row->download_id.value_or("")},
        {"contents_id", row->contents_id.value_or("")},
        {"type", row->file_type.value_or("")},
        {"file", row->file_name.value_or("")},
        {"original_file_name", row->original_file_name.value_or("")},
        {"file_size", row->file_size},
        {"registered", row->registerd},
        {"deleted", row->delete_flag},
        {"title", info.title.value_or("")},
        {"author", info.author.value_or("")},
        {"keywords", info.keywords.value_or("")},
        {"distributor", info.distributor_name.value_or("")},
        {"pages", info.page_count},
        {"thumbnail", info.thumb_filename.value_or("")},
        {"download_date", info.download_date.value_or("")},
        {"label", label},
    };
    // Kept apart from the document because the two forms place them differently: JSON gets one
    // array as its last key, the text gets a "store:" line for each entry.
    nlohmann::ordered_json stores = nlohmann::ordered_json::array();
    for (const auto& [salesId, title] : reader.salesSitesOf(id))
        stores.push_back({{"sales_id", salesId}, {"title", title}});
    if (json) {
        document["stores"] = std::move(stores);
        JsonOutput::Print(m_out, document);
        return;
    }
    // A string is taken as it is, because dump() would put it in quotes. Numbers have no such form
    // and go through dump(), so a file size of 2048 prints as "file-size: 2048".
    for (const auto& [key, value] : document.items())
        std::fprintf(m_out, "%s: %s\n", textKey(key).c_str(),
                     TerminalText::Printable(value.is_string() ? value.get<std::string>() : value.dump()).c_str());
    // Sales ID and title share one line, as in "store: 12 Some Shop"; a content without stores
    // adds no line.
    for (const auto& store : stores)
        std::fprintf(m_out, "store: %s\n",
                     TerminalText::Printable(std::to_string(store["sales_id"].get<std::int32_t>()) + " " +
                                             store["title"].get<std::string>())
                         .c_str());
}
