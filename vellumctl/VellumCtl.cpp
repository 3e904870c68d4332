#include "VellumCtl.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <termios.h>
#include <unistd.h>

#include "AccountStore.h"
#include "CommandArguments.h"
#include "DebugModeNotice.h"
#include "DownloadCommand.h"
#include "Exception.h"
#include "LibraryRunLock.h"
#include "LibraryContents.h"
#include "LibraryStartup.h"
#include "OpenContentsFile.h"
#include "QNBundle.h"
#include "QNException.h"
#include "QNUtilFile.h"
#include "SyncCommand.h"
#include "TerminalText.h"
#include "TerminalProgress.h"
#include "UsageError.h"
#include "VellumConfigFile.h"
#include "VellumDBUtil.h"
#include "VellumDB_Contents.h"
#include "VellumDB_ContentsDBInfo.h"
#include "VellumDB_ContentsInfo.h"
#include "VellumDB_ContentsSales.h"
#include "VellumDB_ContentsTag.h"
#include "VellumDB_Label.h"
#include "VellumDB_Sales.h"
#include "VellumServerUtil.h"
#include "VellumUtilFile.h"
#include "VellumUtilPath.h"
#include "VLOperation.h"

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
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        std::fputs("Access code: ", prompt);
        std::fflush(prompt);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', prompt);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string labelNameOf(std::int32_t contentId)
{
    VellumDB_ContentsTag tags(libraryPath());
    tags.OpenContents_DB();
    auto tag = tags.SelectDataByColumn("id", std::to_string(contentId));
    if (!tag || !tag->label_id)
        return {};
    VellumDB_Label labels(libraryPath());
    labels.OpenContents_DB();
    auto label = labels.SelectDataByColumn("label_id", *tag->label_id);
    return label ? label->name.value_or("") : std::string();
}

} // namespace

void VellumCtl::printUsage(std::FILE* out)
{
    std::fputs("usage: vellumctl [--bundle DIR] [--library DIR] COMMAND | --version\n"
               "  --bundle DIR                           a self-contained application folder (resources, library)\n"
               "  --library DIR                          the folder that holds the library (DIR/Vellum)\n"
               "  init                                   create or open the library\n"
               "  account --user ID                      record the account (access code read from standard input)\n"
               "  add DATAFILE                           register a store's data file\n"
               "  list [--label PATH] [--trash]          id, download ID, type, title, author, label, file present\n"
               "  labels                                 label ID and name of every label\n"
               "  info [ID]                              the library (place, IDs, server, debug mode), or\n"
               "                                         everything the library knows of one content\n"
               "  sync [--download]                      synchronise with the web library and cloud storage\n"
               "  download (ID | --all)                  fetch content files that are not on this computer\n",
               out);
}

int VellumCtl::run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = arguments;
    // Options before the command: where the application and the library are.
    static const std::map<std::string, const char*> kLocationOptions = {{"--bundle", "VELLUM_BUNDLE"},
                                                                        {"--library", "VELLUM_LIBRARY"}};
    while (!args.empty() && kLocationOptions.count(args[0])) {
        if (args.size() < 2 || args[1].empty()) {
            std::fprintf(m_err, "vellumctl: %s needs a folder\n", args[0].c_str());
            printUsage(m_err);
            return 2;
        }
        std::error_code error;
        const auto folder = std::filesystem::absolute(args[1], error);
        ::setenv(kLocationOptions.at(args[0]), (error ? args[1] : folder.lexically_normal().string()).c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (!args.empty() && args[0] == "--version") {
        std::fprintf(m_out, "vellumctl %s\n",
                     QNBundle::mainBundle()->infoValue("CFBundleVersion").value_or(VellumUtil::kAppVersion).c_str());
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        printUsage(args.empty() ? m_err : m_out);
        return args.empty() ? 1 : 0;
    }
    // A synchronisation or registration that finds another run on the library says why it waits.
    LibraryRunLock::SetWaitNotice([err = m_err] {
        const std::string text =
            QNBundle::mainBundle()->localizedString(LibraryRunLock::kWaitingMessageKey, std::nullopt);
        std::fprintf(err, "%s\n", text.c_str());
        std::fflush(err);
    });
    try {
        return dispatch(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& error) {
        std::fprintf(m_err, "vellumctl: %s\n", TerminalText::Printable(error.what(), true).c_str());
        printUsage(m_err);
        return 2;
    } catch (const FrameworkException& error) {
        std::fputs(TerminalText::Printable(error.localizedDesc(), true).c_str(), m_err);
    } catch (const QNPdfLib::Exception& error) {
        std::fprintf(m_err, "%s\n", TerminalText::Printable(error.what(), true).c_str());
    } catch (const std::exception& error) {
        std::fprintf(m_err, "%s\n", TerminalText::Printable(error.what(), true).c_str());
    }
    return 1;
}

int VellumCtl::dispatch(const std::string& command, const std::vector<std::string>& args)
{
    using Grammar = CommandArguments::Grammar;
    static const std::map<std::string, Grammar> kGrammars = {
        {"init", Grammar()},
        {"account", Grammar().option("--user").option("--access-code")},
        {"add", Grammar().operands(1, 1)},
        {"list", Grammar().option("--label").flag("--trash")},
        {"labels", Grammar()},
        {"info", Grammar().operands(0, 1)},
        {"sync", Grammar().flag("--download")},
        {"download", Grammar().flag("--all").operands(0, 1)},
    };
    const auto grammar = kGrammars.find(command);
    if (grammar == kGrammars.end())
        throw UsageError("unknown command \"" + command + "\".");
    // The whole command line is checked before anything else happens.
    const CommandArguments arguments(command, args, grammar->second);
    if (command == "download" && arguments.flag("--all") == !arguments.operands().empty())
        throw UsageError("download: give a content id or --all.");
    if (command == "add" || command == "sync" || command == "download") {
        warnInDebugMode();
        // Without an account the server could only refuse: say what is missing instead.
        LibraryStartup::Run();
        if (!AccountStore::HasAccount())
            failure("this library has no account yet: record it with \"vellumctl account --user ID\" first.");
    }
    if (command == "init")
        init();
    else if (command == "account")
        account(arguments);
    else if (command == "add")
        add(arguments);
    else if (command == "list")
        list(arguments);
    else if (command == "labels")
        labels();
    else if (command == "info")
        info(arguments);
    else if (command == "sync")
        return SyncCommand(m_out, m_err).run(arguments.flag("--download"));
    else if (command == "download")
        return DownloadCommand(m_out, m_err).run(arguments.flag("--all") ? "--all" : arguments.operands()[0]);
    return 0;
}

void VellumCtl::init()
{
    LibraryStartup::Run();
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    std::fprintf(m_out, "library: %s\nlibrary id: %s\n",
                 TerminalText::Printable(*VellumUtil::GetDirPath(VellumUtil::RootDir)).c_str(),
                 TerminalText::Printable(identity.libraryId.value_or("")).c_str());
    if (auto notice = DebugModeNotice::Text())
        std::fprintf(m_out, "debug mode: %s\n", TerminalText::Printable(*notice).c_str());
}

void VellumCtl::warnInDebugMode()
{
    if (auto notice = DebugModeNotice::Text())
        std::fprintf(m_err, "warning: %s\n", TerminalText::Printable(*notice).c_str());
}

void VellumCtl::libraryInfo()
{
    LibraryStartup::Run();
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    const bool debug = VellumConfigFile().IsDebugMode();
    auto line = [&](const char* key, const std::string& value) {
        std::fprintf(m_out, "%s: %s\n", key, TerminalText::Printable(value).c_str());
    };
    line("library", *VellumUtil::GetDirPath(VellumUtil::RootDir));
    line("library id", identity.libraryId.value_or(""));
    line("user", identity.userId.value_or(""));
    line("web library", (debug ? "http://" : "https://") + VLOperation::getServerLocation(debug));
    line("debug mode", DebugModeNotice::Text().value_or("off"));
}

void VellumCtl::account(const CommandArguments& arguments)
{
    const auto user = arguments.value("--user");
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
        code = readSecretLine(m_err);
    }
    if (code.empty())
        failure("the access code is empty.");

    AccountStore::Save(*user, code);
    std::fprintf(m_out, "account: %s\n", TerminalText::Printable(*user).c_str());
}

void VellumCtl::add(const CommandArguments& arguments)
{
    LibraryStartup::Run();
    VellumServerUtil::ApplyCABundleSetting(VellumConfigFile());
    std::string label;
    {
        TerminalProgress progress(m_err);
        OpenFile(arguments.operands()[0], &progress, label);
    }
    std::fprintf(m_out, "added: %s\n", TerminalText::Printable(label).c_str());
}

void VellumCtl::list(const CommandArguments& arguments)
{
    using namespace VellumLibrary;
    const auto labelPath = arguments.value("--label");
    const bool trash = arguments.flag("--trash");
    if (labelPath && trash)
        throw UsageError("list: give --label or --trash, not both.");
    LibraryStartup::Run();
    const FixedLabelNames names = FixedLabelNames::Localized();
    const std::vector<VellumDB_labeltable> labelRows = readLabels();
    std::vector<std::string> labelIds{names.allContents};
    if (trash) {
        labelIds = {std::string(kTrashBoxID)};
    } else if (labelPath) {
        labelIds = LabelIDsOfPath(*labelPath, labelRows, names);
        const bool unlabeled = *labelPath == names.unlabeled || *labelPath == names.allContents + "/" + names.unlabeled;
        if (labelIds == std::vector<std::string>{names.unlabeled} && !unlabeled)
            failure("no label \"" + *labelPath + "\".");
    }
    const std::vector<LibraryContent> contents =
        ReadContentsNewestFirst(libraryPath(), *VellumUtil::GetDirPath(VellumUtil::ContentsDir));
    std::map<std::string, std::string> labelNames;
    for (const auto& row : labelRows)
        if (row.label_id)
            labelNames.emplace(*row.label_id, row.name.value_or(""));
    for (const std::size_t position : ContentsUnderLabels(contents, labelIds, names, true)) {
        const LibraryContent& content = contents[position];
        const std::string label = content.tag && labelNames.count(*content.tag) ? labelNames.at(*content.tag) : "";
        using TerminalText::Printable;
        std::fprintf(m_out, "%d\t%s\t%s\t%s\t%s\t%s\t%s\n", content.id, Printable(content.downloadId).c_str(),
                     Printable(content.fileType).c_str(), Printable(content.title).c_str(),
                     Printable(content.author).c_str(), Printable(label).c_str(), content.fileExists ? "yes" : "no");
    }
}

std::vector<VellumDB_labeltable> VellumCtl::readLabels()
{
    VellumDB_Label labels(libraryPath());
    labels.OpenContents_DB();
    std::vector<VellumDB_labeltable> rows;
    labels.GetAllData(rows);
    return rows;
}

void VellumCtl::labels()
{
    LibraryStartup::Run();
    VellumDB_Label labels(libraryPath());
    labels.OpenContents_DB();
    std::vector<VellumDB_labeltable> rows;
    labels.GetAllData(rows);
    for (const auto& row : rows)
        if (row.delete_flag == 0)
            std::fprintf(m_out, "%s\t%s\n", TerminalText::Printable(row.label_id.value_or("")).c_str(),
                         TerminalText::Printable(row.name.value_or("")).c_str());
}

void VellumCtl::info(const CommandArguments& arguments)
{
    if (arguments.operands().empty())
        return libraryInfo();
    const std::string& given = arguments.operands()[0];
    LibraryStartup::Run();
    VellumDB_Contents contents(libraryPath());
    contents.OpenContents_DB();
    const auto id = static_cast<std::int32_t>(std::atoi(given.c_str()));
    auto row = contents.SelectDataFromID(id);
    if (!row)
        failure("no content with id " + given + ".");
    VellumDB_ContentsInfo infos(libraryPath());
    infos.OpenContents_DB();
    auto info = infos.SelectDataByColumn("id", std::to_string(id)).value_or(VellumDB_contentsinfotable{});
    auto line = [&](const char* key, const std::string& value) {
        std::fprintf(m_out, "%s: %s\n", key, TerminalText::Printable(value).c_str());
    };
    line("id", std::to_string(row->id));
    line("download-id", row->download_id.value_or(""));
    line("contents-id", row->contents_id.value_or(""));
    line("type", row->file_type.value_or(""));
    line("file", row->file_name.value_or(""));
    line("original-file-name", row->original_file_name.value_or(""));
    line("file-size", std::to_string(row->file_size));
    line("registered", std::to_string(row->registerd));
    line("deleted", std::to_string(row->delete_flag));
    line("title", info.title.value_or(""));
    line("author", info.author.value_or(""));
    line("keywords", info.keywords.value_or(""));
    line("distributor", info.distributor_name.value_or(""));
    line("pages", std::to_string(info.page_count));
    line("thumbnail", info.thumb_filename.value_or(""));
    line("download-date", info.download_date.value_or(""));
    line("label", labelNameOf(id));
    VellumDB_ContentsSales links(libraryPath());
    links.OpenContents_DB();
    VellumDB_Sales sales(libraryPath());
    sales.OpenContents_DB();
    for (const auto& link : links.SelectDataByColumn("id", std::to_string(id))) {
        auto entry = sales.SelectDataByColumn("sales_id", std::to_string(link.sales_id));
        line("store", std::to_string(link.sales_id) + " " + (entry ? entry->sales_title.value_or("") : std::string()));
    }
}
