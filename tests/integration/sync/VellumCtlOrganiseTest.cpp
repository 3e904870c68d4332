// vellumctl's commands that organise the library (move, trash, restore, export, open and the
// label commands) against the reference server: what changes here, what the web library is told,
// and what waits in the offline queue while it cannot be reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_UpdateContentsLabel.h"
#include "library/ContentsReader.h"
#include "tests/support/FileContents.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "tools/weblibd/FaultInjector.h"

namespace {

// Runs the real vellumctl program against the fixture's bundle and checks the outcome in both
// databases rather than trusting only what the program prints.
class VellumCtlOrganiseTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Two contents that the web library knows, unlabeled on both sides.
        for (const char* id : {"d1", "d2"}) {
            serverContent(id, std::string("c-") + id, std::string("Book ") + id);
            // The download and contents IDs equal those on the server, so both rows stand for one
            // content. The bytes differ per content ("%PDF-1.4 d1", "%PDF-1.4 d2"), which lets the
            // export and open checks tell the files apart.
            m_ids.push_back(localContent(id, std::string("c-") + id, std::string("Book ") + id,
                                         std::string("%PDF-1.4 ") + id, true));
        }
    }

    ProgramResult vellumctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {BuiltProgram("vellumctl"), "--bundle", m_bundle->path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    }
    // Runs a command with --json that must succeed; its document.
    nlohmann::json json(std::vector<std::string> args)
    {
        args.push_back("--json");
        const ProgramResult result = vellumctl(args);
        // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
        // failure the parsing still runs, and empty output becomes a JSON null instead of a parse
        // error.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return nlohmann::json::parse(result.out.empty() ? "null" : result.out);
    }
    std::string id(int i) const { return std::to_string(m_ids.at(static_cast<std::size_t>(i))); }

    std::string serverLabelOf(const std::string& downloadId)
    {
        return serverValue("SELECT label_id FROM contents WHERE download_id = '" + downloadId + "'");
    }
    std::string serverLabelName(const std::string& labelId)
    {
        // Joins name and flag so one comparison checks both: "Novels:0" is a live label,
        // "Books/SF:1" a deleted one. A label the server does not have gives "".
        return serverValue("SELECT name || ':' || delete_flag FROM label WHERE label_id = '" + labelId + "'");
    }
    VellumDB_labeltable localLabel(const std::string& labelId)
    {
        VellumDB_Label labels(libraryPath());
        labels.OpenContents_DB();
        return labels.SelectDataByColumn("label_id", labelId).value_or(VellumDB_labeltable{});
    }
    int recycleOf(int i) { return ContentsReader(libraryPath()).contentsOf(m_ids.at(i))->recycle; }
    std::size_t queuedFilings()
    {
        VellumDB_UpdateContentsLabel queue(libraryPath());
        queue.OpenContents_DB();
        // Makes sure there is a table to read even if no command has queued a filing yet.
        queue.CreateTable();
        std::vector<VellumDB_updateContentsLabelTable> entries;
        // Taking empties the queue, so the entries are written back. Otherwise counting them would
        // leave the following synchronisation nothing to send.
        queue.TakeAllData(entries);
        queue.SaveData(entries); // looked at, not taken
        return entries.size();
    }

    // Library ids in the order of creation: index 0 is d1, index 1 is d2.
    std::vector<std::int32_t> m_ids;
};

TEST_F(VellumCtlOrganiseTest, LabelCommandsChangeTheLibraryAndTheWebLibrary)
{
    const auto novels = json({"label", "add", "Novels"});
    ASSERT_EQ(novels["web_library"], "sent");
    const std::string novelsId = novels["label_id"];
    EXPECT_EQ(serverLabelName(novelsId), "Novels:0");
    // The parent must exist by now: adding a label below an unknown one is refused, as
    // RefusalsChangeNothing checks.
    const std::string sfId = json({"label", "add", "Novels/SF"})["label_id"];
    EXPECT_EQ(serverLabelName(sfId), "Novels/SF:0");
    // 1 once the server has accepted the label; a label that is still queued has 0.
    EXPECT_EQ(localLabel(sfId).registerd, 1);

    const auto moved = json({"move", id(0), "--label", "Novels/SF"});
    EXPECT_EQ(moved["ids"], nlohmann::json::array({m_ids[0]}));
    EXPECT_EQ(moved["web_library"], "sent");
    EXPECT_EQ(serverLabelOf("d1"), sfId);

    const auto renamed = json({"label", "rename", "Novels", "Books"});
    EXPECT_EQ(renamed["name"], "Books");
    // A label's name holds its whole path, so renaming "Novels" must also turn "Novels/SF" into
    // "Books/SF". The label IDs stay the same.
    ASSERT_EQ(renamed["labels"].size(), 2u); // the label below first, as sent
    EXPECT_EQ(renamed["labels"][0]["name"], "Books/SF");
    EXPECT_EQ(serverLabelName(sfId), "Books/SF:0");
    EXPECT_EQ(serverLabelName(novelsId), "Books:0");

    // Removing a label takes the labels below it; their contents go to the trash box, unlabeled.
    const auto removed = json({"label", "remove", "Books"});
    EXPECT_EQ(removed["labels"].size(), 2u);
    // Only d1 was filed under the removed labels; d2 never had one.
    EXPECT_EQ(removed["contents_trashed"], 1);
    EXPECT_EQ(removed["web_library"], "sent");
    // Removal sets the flag on both sides and keeps the row, which is why the label can still be
    // looked up here.
    EXPECT_EQ(localLabel(sfId).delete_flag, 1);
    EXPECT_EQ(serverLabelName(sfId), "Books/SF:1");
    EXPECT_EQ(recycleOf(0), 1);
    EXPECT_EQ(labelOf(m_ids[0]), "");
    EXPECT_EQ(serverLabelOf("d1"), "");
}

TEST_F(VellumCtlOrganiseTest, TrashKeepsTheLabelAndRestoreGoesBackUnderIt)
{
    const std::string novelsId = json({"label", "add", "Novels"})["label_id"];
    // The path may start with the localized name of the list of all contents; it leads to the same
    // label as plain "Novels".
    json({"move", id(0), id(1), "--label", localized("VLMsgAllContents") + "/Novels"});
    EXPECT_EQ(serverLabelOf("d2"), novelsId);

    const auto trashed = json({"trash", id(0), id(1)});
    EXPECT_EQ(trashed["ids"].size(), 2u);
    EXPECT_EQ(trashed["web_library"], "none"); // the trash box is this library's own
    EXPECT_EQ(recycleOf(0), 1);
    // The tag row survives the trash, and this is the label that restoring goes back to.
    EXPECT_EQ(labelOf(m_ids[0]), novelsId);

    // Restored: back under Novels, and told so.
    const auto restored = json({"restore", id(0)});
    ASSERT_EQ(restored["restored"].size(), 1u);
    EXPECT_EQ(restored["restored"][0]["label"], "Novels");
    EXPECT_EQ(recycleOf(0), 0);
    EXPECT_EQ(labelOf(m_ids[0]), novelsId);
    EXPECT_EQ(vellumctl({"restore", id(0)}).exitCode, 1); // not in the trash

    // Moved to Unlabeled from the command line: no tag, out of the trash, told to the server.
    json({"move", id(1), "--label", "Unlabeled"});
    // d2 was still in the trash, so the move alone has taken it out, without a restore.
    EXPECT_EQ(recycleOf(1), 0);
    EXPECT_EQ(labelOf(m_ids[1]), "");
    EXPECT_EQ(serverLabelOf("d2"), "");
}

TEST_F(VellumCtlOrganiseTest, ChangesTheServerCannotTakeWaitForTheNextSynchronisation)
{
    // Only the SetLabel request is dropped, and the fault is cleared right after the command so
    // that later requests get through. The command still has to exit with 0, since json() checks
    // that.
    weblibd::FaultInjector::setFromOption(m_server->database(), "SetLabel:drop");
    const auto added = json({"label", "add", "Novels"});
    weblibd::FaultInjector::clear(m_server->database(), "");
    EXPECT_EQ(added["web_library"], "queued");
    const std::string novelsId = added["label_id"];
    EXPECT_EQ(localLabel(novelsId).registerd, 0);

    weblibd::FaultInjector::setFromOption(m_server->database(), "UpdateContentsLabel:drop");
    const auto moved = json({"move", id(0), "--label", "Novels"});
    weblibd::FaultInjector::clear(m_server->database(), "");
    EXPECT_EQ(moved["web_library"], "queued");
    EXPECT_EQ(labelOf(m_ids[0]), novelsId); // filed here at once
    // The server still has d1 unlabeled, so the check after the synchronisation can only pass if
    // the queued filing was sent.
    EXPECT_EQ(serverLabelOf("d1"), "");
    EXPECT_EQ(queuedFilings(), 1u);

    // The next synchronisation sends the label, then the filing, and keeps it.
    const ProgramResult sync = vellumctl({"sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    EXPECT_EQ(serverLabelName(novelsId), "Novels:0");
    EXPECT_EQ(serverLabelOf("d1"), novelsId);
    // The server had no label for d1 when the synchronisation began; its older state must not undo
    // the local filing.
    EXPECT_EQ(labelOf(m_ids[0]), novelsId);
    EXPECT_EQ(queuedFilings(), 0u);
}

TEST_F(VellumCtlOrganiseTest, RefusalsChangeNothing)
{
    // This label makes the duplicate case possible and gives the cases with bad ids a valid
    // target, so it is the id that gets refused.
    json({"label", "add", "Novels"});
    // Exit code 2 goes with arguments that cannot be resolved, such as an unknown label, a
    // malformed id or a missing option. Exit code 1 goes with well-formed requests the library
    // turns down: a label that exists, a forbidden character, an id it does not have.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    for (const Case& c : {
             Case{{"move", id(0), "--label", "Novles"}, 2, "no label \"Novles\""},
             Case{{"move", id(0), "--label", localized("VLMsgAllContents")}, 2, "no label"},
             Case{{"label", "rename", "Nope", "X"}, 2, "no label \"Nope\""},
             Case{{"label", "remove", "Novels/SF"}, 2, "no label"},
             Case{{"label", "add", "Nope/SF"}, 2, "no label \"Nope\""},
             Case{{"label", "add", "Novels"}, 1, "exists already"},
             Case{{"label", "add", "Bad%Name"}, 1, "cannot hold"},
             Case{{"move", "999", "--label", "Novels"}, 1, "no content with id 999"},
             Case{{"move", id(0), "999", "--label", "Novels"}, 1, "no content with id 999"},
             Case{{"move", "x1", "--label", "Novels"}, 2, "no content id"},
             Case{{"move", id(0)}, 2, "--label is required"},
             Case{{"export", id(0)}, 2, "--to is required"},
             Case{{"label", "move", "Novels"}, 2, "label: give add PATH"},
         }) {
        const ProgramResult result = vellumctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // A refusal writes nothing to standard output, so a script reading it gets no half result.
        EXPECT_EQ(result.out, "");
    }
    // An unknown label is a plain sentence, not the usage.
    EXPECT_EQ(vellumctl({"move", id(0), "--label", "Novles"}).err.find("usage:"), std::string::npos);
    // One case pairs a valid id with 999. Had the first content been filed before the second was
    // checked, its label would show here.
    EXPECT_EQ(labelOf(m_ids[0]), "");
    EXPECT_EQ(serverLabelOf("d1"), "");
}

TEST_F(VellumCtlOrganiseTest, ExportNeverOverwritesAndOpenUsesTheDesktop)
{
    ScopedTempDir out;
    // Export names files "author - title.pdf", and this file already has the name d1 would get,
    // which forces the "(2)" below.
    writeFile(out.path() + "/Local Author - Book d1.pdf", "kept");
    const auto exported = json({"export", id(0), id(1), "--to", out.path()});
    ASSERT_EQ(exported["exported"].size(), 2u);
    EXPECT_EQ(exported["exported"][0]["file"], out.path() + "/Local Author - Book d1 (2).pdf");
    EXPECT_EQ(readFile(out.path() + "/Local Author - Book d1.pdf"), "kept");
    EXPECT_EQ(readFile(out.path() + "/Local Author - Book d1 (2).pdf"), "%PDF-1.4 d1");
    EXPECT_EQ(readFile(out.path() + "/Local Author - Book d2.pdf"), "%PDF-1.4 d2");
    EXPECT_EQ(vellumctl({"export", id(0), "--to", out.path() + "/missing"}).exitCode, 1);

    // xdg-open is the desktop's: a stand-in on the PATH records what it was given.
    ScopedTempDir bin;
    const std::string opener = bin.path() + "/xdg-open";
    // Writes its first argument to "opened" beside the script, without a newline, so the recorded
    // path can be compared exactly.
    writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    ::chmod(opener.c_str(), 0755);
    const ScopedEnv path("PATH", bin.path() + ":" + std::getenv("PATH"));
    // The server takes reports of a library it has met: a synchronisation introduces this one.
    ASSERT_EQ(vellumctl({"sync"}).exitCode, 0);
    const auto opened = json({"open", id(1)});
    EXPECT_EQ(readFile(bin.path() + "/opened"), opened["file"].get<std::string>());
    EXPECT_EQ(readFile(opened["file"].get<std::string>()), "%PDF-1.4 d2");
    EXPECT_EQ(opened["web_library"], "sent");
    // serverContent does not fill this column, so a value here shows that the report of the
    // opening arrived.
    EXPECT_NE(serverValue("SELECT last_access_date FROM contents WHERE download_id = 'd2'"), "");
}

// Reading commands never make a library where none is: a mistyped folder stays absent.
TEST_F(VellumCtlOrganiseTest, ReadingCommandsDoNotCreateALibrary)
{
    ScopedTempDir somewhere;
    // Only the parent folder exists, so anything found at this path later was made by vellumctl.
    const std::string missing = somewhere.path() + "/typo";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"labels"}, {"info"}, {"info", "1"}, {"list"}, {"label", "add", "X"}}) {
        // Built here because the vellumctl() helper names the fixture's bundle, which does hold a
        // library.
        std::vector<std::string> argv = {BuiltProgram("vellumctl"), "--library", missing};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramResult result = RunProgram(argv);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_NE(result.err.find("vellumctl init"), std::string::npos) << result.err;
        // Checked after each command, so a failure names the one that created the folder.
        EXPECT_FALSE(std::filesystem::exists(missing)) << args[0];
    }
}

} // namespace
