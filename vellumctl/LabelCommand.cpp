/*
 * Adds, renames or removes a label in the library database and then tells the server about it. The
 * operands are checked first, then the library lock is taken and control passes to one of three
 * methods. Each of them validates names, changes the database next and sends the changed rows
 * after that, so a failed send leaves the local change in place. The last step prints the result
 * as JSON or text, with a web library state of sent, queued or none.
 */
#include "vellumctl/LabelCommand.h"

#include <nlohmann/json.hpp>

#include "common/QNException.h"
#include "common/VellumUtilPath.h"
#include "database/LibraryRunLock.h"
#include "library/AccountStore.h"
#include "library/LabelEditing.h"
#include "library/LabelSelection.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "vellumctl/CommandArguments.h"
#include "vellumctl/JsonOutput.h"
#include "vellumctl/LabelPathTarget.h"
#include "vellumctl/NotFoundError.h"
#include "vellumctl/TerminalText.h"
#include "vellumctl/UsageError.h"

using namespace VellumLibrary;

namespace {

[[noreturn]] void failure(const std::string& text)
{
    throw QNException(QNExceptionName::kInvalidParam, 0, text);
}

std::string libraryPath()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

// A label title as the window takes one: not empty, without "/", "%" or "'".
void checkTitle(const std::string& title)
{
    if (title.empty())
        failure("a label needs a name.");
    // The title is one level of a path, so a "/" in it would name another place in the label tree.
    if (title.find_first_of("/%'") != std::string::npos)
        failure("a label name cannot hold \"/\", \"%\" or \"'\": \"" + title + "\".");
}

// The stored name of an existing user label; NotFoundError for anything else.
std::string existingLabel(const std::string& path, const FixedLabelNames& names)
{
    // With All contents named "All", "All/Novels" becomes "Novels" and "All/" becomes empty, but a
    // bare "All" passes unchanged, so the path itself is compared too.
    const std::string name = WithoutAllContents(path, names);
    if (name.empty() || path == names.allContents || !LiveLabelNamed(libraryPath(), name))
        throw NotFoundError("no label \"" + path + "\" (\"vellumctl labels\" lists them).");
    return name;
}

// "sent" when the server accepted every row, else "queued": the rows wait with registerd = 0 for
// the next synchronisation. "none" without an account.
std::string outcome(const std::shared_ptr<VLDTO>& answer, const char* ok, const char* someRefused)
{
    if (!AccountStore::HasAccount())
        return "none";
    // Either of the two given codes counts as sent; a null answer or another status counts as
    // queued.
    return answer && (answer->hasStatus(ok) || answer->hasStatus(someRefused)) ? "sent" : "queued";
}

} // namespace

void LabelCommand::run(const CommandArguments& arguments)
{
    const auto& operands = arguments.operands();
    const std::string action = operands.empty() ? std::string() : operands[0];
    // The count includes the action word: rename takes two more operands, add and remove one. With
    // no operands the action is empty and fails the first test below.
    const std::size_t wanted = action == "rename" ? 3 : 2;
    if ((action != "add" && action != "rename" && action != "remove") || operands.size() != wanted)
        throw UsageError("label: give add PATH, rename PATH NEWNAME or remove PATH.");
    const bool json = arguments.flag("--json");
    // Taken after the usage check and before a label is read, the lock covers both the test that a
    // name is free and the write that relies on it.
    const LibraryRunLock lock;
    if (action == "add")
        add(operands[1], json);
    else if (action == "rename")
        rename(operands[1], operands[2], json);
    else
        remove(operands[1], json);
}

void LabelCommand::add(const std::string& path, bool json)
{
    const FixedLabelNames names = FixedLabelNames::Localized();
    const std::string name = WithoutAllContents(path, names);
    // "Novels/SF" splits at 6 into the parent "Novels", which must exist already, and the title
    // "SF"; "Novels/" leaves an empty title and is refused.
    const auto slash = name.rfind('/');
    const std::string title = slash == std::string::npos ? name : name.substr(slash + 1);
    checkTitle(title);
    // A new label goes below an existing one (or at the top), never beside a fixed one's name.
    if (slash != std::string::npos)
        existingLabel(name.substr(0, slash), names);
    else if (name == names.unlabeled || name == names.trashBox || name == names.allContents)
        failure("\"" + name + "\" is the name of a fixed label.");
    if (LiveLabelNamed(libraryPath(), name))
        failure("a label \"" + name + "\" exists already.");
    const VellumDB_labeltable row = AddLabel(libraryPath(), name);
    // The account is tested here as well as in outcome, because the argument would be evaluated
    // first and the label sent without an account.
    const std::string web =
        AccountStore::HasAccount() ? outcome(SendNewLabel(libraryPath(), row), "14000", "14001") : "none";
    if (json) {
        JsonOutput::Print(m_out, nlohmann::ordered_json{{"command", "label added"},
                                                        {"label_id", row.label_id.value_or("")},
                                                        {"name", name},
                                                        {"web_library", web}});
        return;
    }
    std::fprintf(m_out, "label added: %s\t%s\nweb library: %s\n", row.label_id.value_or("").c_str(),
                 TerminalText::Printable(name).c_str(), web.c_str());
}

void LabelCommand::rename(const std::string& path, const std::string& newTitle, bool json)
{
    const FixedLabelNames names = FixedLabelNames::Localized();
    const std::string oldName = existingLabel(path, names);
    checkTitle(newTitle);
    const auto slash = oldName.rfind('/');
    // Only the last level changes: "Novels/SF" with "Fantasy" keeps "Novels/" and becomes
    // "Novels/Fantasy".
    const std::string newName = (slash == std::string::npos ? std::string() : oldName.substr(0, slash + 1)) + newTitle;
    // A label's own present name is let through, or the label itself would count as the duplicate.
    if (newName != oldName && LiveLabelNamed(libraryPath(), newName))
        failure("a label \"" + newName + "\" exists already.");
    // The fixed names are compared at the top level only, since a lower label's full name holds
    // its parent's too.
    if (slash == std::string::npos && (newName == names.unlabeled || newName == names.trashBox))
        failure("\"" + newName + "\" is the name of a fixed label.");
    const std::vector<VellumDB_labeltable> changed = RenameLabel(libraryPath(), oldName, newName);
    const std::string web =
        AccountStore::HasAccount() ? outcome(SendChangedLabels(libraryPath(), changed), "17000", "17001") : "none";
    nlohmann::ordered_json renamed = nlohmann::ordered_json::array();
    for (const auto& row : changed)
        renamed.push_back({{"label_id", row.label_id.value_or("")}, {"name", row.name.value_or("")}});
    if (json) {
        JsonOutput::Print(m_out, nlohmann::ordered_json{{"command", "label renamed"},
                                                        {"old_name", oldName},
                                                        {"name", newName},
                                                        {"labels", renamed},
                                                        {"web_library", web}});
        return;
    }
    std::fprintf(m_out, "label renamed: %s to %s\nweb library: %s\n", TerminalText::Printable(oldName).c_str(),
                 TerminalText::Printable(newName).c_str(), web.c_str());
}

void LabelCommand::remove(const std::string& path, bool json)
{
    const std::string name = existingLabel(path, FixedLabelNames::Localized());
    // The result carries two lists: marked holds label rows, unlabeled the contents that are
    // reported as trashed. The server is told of them in separate calls.
    const DeletedLabels deleted = MarkLabelDeleted(libraryPath(), name);
    std::string web = "none";
    if (AccountStore::HasAccount()) {
        web = outcome(SendChangedLabels(libraryPath(), deleted.marked), "17000", "17001");
        if (!deleted.unlabeled.empty()) {
            const auto answer = VLServerConnectionWrapper::UpdateContentsLabel(deleted.unlabeled);
            // The second answer can only lower the state: it turns sent into queued, but a success
            // here does not hide labels still waiting.
            if (outcome(answer, "16000", "16001") == "queued")
                web = "queued";
        }
    }
    nlohmann::ordered_json removed = nlohmann::ordered_json::array();
    for (const auto& row : deleted.marked)
        removed.push_back({{"label_id", row.label_id.value_or("")}, {"name", row.name.value_or("")}});
    if (json) {
        JsonOutput::Print(m_out, nlohmann::ordered_json{{"command", "label removed"},
                                                        {"labels", removed},
                                                        {"contents_trashed", deleted.unlabeled.size()},
                                                        {"web_library", web}});
        return;
    }
    std::fprintf(m_out, "label removed: %s (%zu labels, %zu contents to the trash)\nweb library: %s\n",
                 TerminalText::Printable(name).c_str(), deleted.marked.size(), deleted.unlabeled.size(), web.c_str());
}
