/*
 * Turns content IDs from the command line into filings, copies or an opening, and prints the
 * outcome as text or JSON. The operands go through one check that throws before a row is changed
 * or a file is copied. move, trash and restore then hand the IDs to FileContents under the run
 * lock, and move and restore send the resulting label assignments to the web library. Export only
 * reads the library and collects failures per content, while open starts the desktop's opener
 * first and takes the lock afterwards to record the opening.
 */
#include "vellumctl/OrganiseCommand.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/ChildProcess.h"
#include "common/QNException.h"
#include "common/VellumUtilPath.h"
#include "database/LibraryRunLock.h"
#include "database/VellumDB_UpdateContents.h"
#include "library/AccountStore.h"
#include "library/ContentsAccessRecord.h"
#include "library/ContentsExport.h"
#include "library/ContentsFiler.h"
#include "library/ContentsReader.h"
#include "library/LabelSelection.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "vellumctl/CommandArguments.h"
#include "vellumctl/JsonOutput.h"
#include "vellumctl/LabelPathTarget.h"
#include "vellumctl/TerminalText.h"
#include "vellumctl/UsageError.h"

using namespace VellumLibrary;

namespace {

// Raises a QNException and not a UsageError, so VellumCtl::run reports the text without the usage
// and ends with status 1.
[[noreturn]] void failure(const std::string& text)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, text);
}

std::string libraryPath()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

// The operands as content IDs: each a decimal number of a content the library has.
std::vector<std::int32_t> contentIds(const CommandArguments& arguments, const std::string& command)
{
    // Order and repeats of the operands are kept: "7 3 7" gives 7, 3, 7.
    std::vector<std::int32_t> ids;
    ContentsReader reader(libraryPath());
    for (const std::string& operand : arguments.operands()) {
        std::int32_t id = 0;
        try {
            // stoi stops at the first character it cannot take, so `used` shows whether the whole
            // operand was read: "12x" gives 12 with 2 of 3 characters used and is refused.
            std::size_t used = 0;
            id = static_cast<std::int32_t>(std::stoi(operand, &used));
            if (used != operand.size() || id <= 0)
                throw std::invalid_argument(operand);
        } catch (const std::logic_error&) {
            // std::invalid_argument and std::out_of_range both derive from std::logic_error, so
            // text without digits, a number too large for int and the throw above all end in this
            // one message.
            throw UsageError(command + ": \"" + operand + "\" is no content id.");
        }
        // A row marked deleted counts as missing. A content in the trash (recycle) still passes,
        // and restore depends on that.
        const auto row = reader.contentsOf(id);
        if (!row || row->delete_flag == 1)
            failure("no content with id " + operand + ".");
        ids.push_back(id);
    }
    return ids;
}

// What became of the filings' message: "sent", "queued" (it waits in the offline queue) or
// "none" (nothing to tell, or no account yet: the first synchronisation registers everything).
std::string sendFilings(const std::vector<VLEntityContentsLabel>& assignments)
{
    // With nothing to tell or no account, no request is made at all.
    if (assignments.empty() || !AccountStore::HasAccount())
        return "none";
    // Only an answer with one of these two statuses counts as sent. No answer, or an answer with
    // another status, is reported as queued.
    const auto answer = VLServerConnectionWrapper::UpdateContentsLabel(assignments);
    return answer && (answer->hasStatus("16000") || answer->hasStatus("16001")) ? "sent" : "queued";
}

// The worse of two outcomes of one command's messages.
std::string worse(const std::string& a, const std::string& b)
{
    // Queued outranks sent, and sent outranks none: three groups that gave "sent", "queued" and
    // "none" are reported as "queued".
    if (a == "queued" || b == "queued")
        return "queued";
    return a == "sent" || b == "sent" ? "sent" : "none";
}

} // namespace

// Prints the result of move and trash; restore prints its own, because each content may go back to
// a different label. An empty `where` leaves out the label key in JSON and the " to ..." part in
// the text.
void OrganiseCommand::report(const CommandArguments& arguments, const std::string& verb,
                             const std::vector<std::int32_t>& ids, const std::string& where,
                             const std::string& webLibrary)
{
    if (arguments.flag("--json")) {
        nlohmann::ordered_json document = {{"command", verb}, {"ids", ids}};
        if (!where.empty())
            document["label"] = where;
        document["web_library"] = webLibrary;
        JsonOutput::Print(m_out, document);
        return;
    }
    // The text gives the number of contents and not their IDs, as in "moved: 2 contents to
    // Novels". The temporary strings behind the c_str() calls live until the end of this
    // statement, so the call must stay one expression.
    std::fprintf(m_out, "%s: %zu %s%s\nweb library: %s\n", verb.c_str(), ids.size(),
                 ids.size() == 1 ? "content" : "contents",
                 where.empty() ? "" : (" to " + TerminalText::Printable(where)).c_str(), webLibrary.c_str());
}

// Files contents under the target that --label names, then tells the web library and prints the
// result. The target and the IDs are resolved before FileContents runs, so one unknown ID ends the
// command with nothing filed.
void OrganiseCommand::move(const CommandArguments& arguments)
{
    const auto path = arguments.value("--label");
    if (!path)
        throw UsageError("move: option --label is required.");
    // Taken before the target and the IDs are read and held to the end of the method, so another
    // run that takes this lock cannot change the library between the check and the filing.
    const LibraryRunLock lock;
    const FixedLabelNames names = FixedLabelNames::Localized();
    const FilingTarget target = LabelPathTarget(libraryPath(), *path, names);
    const std::vector<std::int32_t> ids = contentIds(arguments, "move");
    const FilingResult result = FileContents(libraryPath(), target, ids, names.trashBox);
    // An ordinary label is reported by its own name; Unlabeled and the trash box are reported by
    // their localized names.
    std::string where = target.labelName;
    if (target.kind == FilingTarget::Kind::Unlabeled)
        where = names.unlabeled;
    else if (target.kind == FilingTarget::Kind::TrashBox)
        where = names.trashBox;
    // sendFilings runs as an argument of this call, after the filing and still under the lock.
    report(arguments, "moved", result.filed, where, sendFilings(result.assignments));
}

void OrganiseCommand::trash(const CommandArguments& arguments)
{
    const LibraryRunLock lock;
    const std::vector<std::int32_t> ids = contentIds(arguments, "trash");
    const FilingResult result =
        FileContents(libraryPath(), {FilingTarget::Kind::TrashBox, {}}, ids, FixedLabelNames::Localized().trashBox);
    // The trash box keeps each content's label and tells the web library nothing.
    report(arguments, "trashed", result.filed, {}, "none");
}

// Takes contents out of the trash, with one FileContents call and one message for each target that
// RestoreTargets gives. A single ID that is not in the trash ends the command before the first
// group is filed.
void OrganiseCommand::restore(const CommandArguments& arguments)
{
    const LibraryRunLock lock;
    const std::vector<std::int32_t> ids = contentIds(arguments, "restore");
    {
        // The reader lives only in this block, so it is gone before the filing starts.
        ContentsReader reader(libraryPath());
        // The row is used without a test because contentIds has found one for each of these IDs,
        // under the same lock.
        for (std::int32_t id : ids)
            if (reader.contentsOf(id)->recycle != 1)
                failure("content " + std::to_string(id) + " is not in the trash.");
    }
    std::vector<std::int32_t> restored;
    std::string webLibrary = "none";
    nlohmann::ordered_json places = nlohmann::ordered_json::array();
    // Each group as the window files it: one message per label.
    for (const auto& [name, group] : RestoreTargets(libraryPath(), ids)) {
        // A group without a name holds the contents that go back to Unlabeled.
        const FilingTarget target =
            name ? FilingTarget{FilingTarget::Kind::Label, *name} : FilingTarget{FilingTarget::Kind::Unlabeled, {}};
        const FilingResult result = FileContents(libraryPath(), target, group, FixedLabelNames::Localized().trashBox);
        webLibrary = worse(webLibrary, sendFilings(result.assignments));
        // Goes through what FileContents reports as filed and not through `group`, so the output
        // names only contents that were filed.
        for (std::int32_t id : result.filed) {
            restored.push_back(id);
            // Unlabeled is stored as an empty label. JSON keeps it empty, while the text output
            // below puts the localized name in its place.
            places.push_back({{"id", id}, {"label", name.value_or("")}});
        }
    }
    if (arguments.flag("--json")) {
        JsonOutput::Print(
            m_out, nlohmann::ordered_json{{"command", "restored"}, {"restored", places}, {"web_library", webLibrary}});
        return;
    }
    for (const auto& place : places)
        std::fprintf(m_out, "restored: %d to %s\n", place["id"].get<std::int32_t>(),
                     place["label"].get<std::string>().empty()
                         ? TerminalText::Printable(FixedLabelNames::Localized().unlabeled).c_str()
                         : TerminalText::Printable(place["label"].get<std::string>()).c_str());
    std::fprintf(m_out, "web library: %s\n", webLibrary.c_str());
}

// Copies each content's file and goes on after a failure: of three IDs with one file absent, two
// are copied and the status is 1. It takes no run lock because it changes nothing in the library.
int OrganiseCommand::exportTo(const CommandArguments& arguments)
{
    const auto folder = arguments.value("--to");
    if (!folder || folder->empty())
        throw UsageError("export: option --to is required.");
    // With an error_code the test gives false for a path that cannot be examined, where the other
    // overload would throw.
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error))
        failure("no folder \"" + *folder + "\".");
    // The IDs are resolved together first, so an unknown one ends the command before the first
    // copy.
    const std::vector<std::int32_t> ids = contentIds(arguments, "export");
    ContentsReader reader(libraryPath());
    nlohmann::ordered_json exported = nlohmann::ordered_json::array();
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (std::int32_t id : ids) {
        // A content without an info row is exported with an empty author and title handed to
        // ExportFileName.
        const auto info = reader.infoOf(id).value_or(VellumDB_contentsinfotable{});
        const std::string source = ContentsReader::contentsFilePath(reader.contentsOf(id)->file_name);
        if (source.empty() || !std::filesystem::is_regular_file(source, error)) {
            failed.push_back({{"id", id}, {"error", "the file is not on this computer; download it first"}});
            continue;
        }
        // Only a filesystem error is charged to the one content; another exception ends the whole
        // command.
        try {
            const auto written = CopyWithoutOverwriting(
                source, *folder, ExportFileName(info.author.value_or(""), info.title.value_or("")));
            exported.push_back({{"id", id}, {"file", written.string()}});
        } catch (const std::filesystem::filesystem_error& copyError) {
            failed.push_back({{"id", id}, {"error", copyError.code().message()}});
        }
    }
    // With --json the failures stand in the document and also go to the error stream below, so the
    // status and the messages are the same in both forms.
    if (arguments.flag("--json")) {
        JsonOutput::Print(m_out,
                          nlohmann::ordered_json{{"command", "exported"}, {"exported", exported}, {"failed", failed}});
    } else {
        for (const auto& file : exported)
            std::fprintf(m_out, "exported: %d %s\n", file["id"].get<std::int32_t>(),
                         TerminalText::Printable(file["file"].get<std::string>()).c_str());
    }
    for (const auto& item : failed)
        std::fprintf(m_err, "vellumctl: content %d not exported: %s.\n", item["id"].get<std::int32_t>(),
                     TerminalText::Printable(item["error"].get<std::string>()).c_str());
    return failed.empty() ? 0 : 1;
}

// Opens one content and records the opening only after xdg-open has ended with status 0. The
// grammar in VellumCtl demands exactly one operand, so front() has an element to give.
void OrganiseCommand::open(const CommandArguments& arguments)
{
    const std::int32_t id = contentIds(arguments, "open").front();
    const std::string library = libraryPath();
    const auto row = ContentsReader(library).contentsOf(id);
    const std::string file = ContentsReader::contentsFilePath(row->file_name);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        failure("the file of content " + std::to_string(id) + " is not on this computer; download it first.");
    int status = -1;
    try {
        ChildProcess::Options options;
        // The program is given by its bare name, so it has to be searched for.
        options.searchPath = true;
        ChildProcess opener({"xdg-open", file}, options);
        status = ChildProcess::exitCode(opener.wait());
    } catch (const std::system_error&) {
        failure("xdg-open was not found: install xdg-utils to open contents with the desktop's applications.");
    }
    if (status != 0)
        failure("the desktop could not open content " + std::to_string(id) + " (xdg-open gave " +
                std::to_string(status) + ").");

    // Recorded as an opening in the window is: here at once, at the web library when it answers.
    std::string webLibrary = "queued";
    {
        // Taken only now, so the library is not locked while the opener runs.
        const LibraryRunLock lock;
        if (const auto opened = ContentsAccessRecord::Record(library, id); opened && AccountStore::HasAccount()) {
            ContentsAccessRecord::Report(library, *opened);
            VellumDB_UpdateContents queue(library);
            queue.OpenContents_DB();
            queue.CreateTable();
            // Report's effect is read from the queue: when no entry with this download ID is left
            // there, the message counts as sent.
            if (!queue.GetDataWithDownloadID(opened->contents.download_id.value_or("")))
                webLibrary = "sent";
        }
    }
    if (arguments.flag("--json")) {
        JsonOutput::Print(m_out, nlohmann::ordered_json{
                                     {"command", "opened"}, {"id", id}, {"file", file}, {"web_library", webLibrary}});
        return;
    }
    std::fprintf(m_out, "opened: %d %s\nweb library: %s\n", id, TerminalText::Printable(file).c_str(),
                 webLibrary.c_str());
}
