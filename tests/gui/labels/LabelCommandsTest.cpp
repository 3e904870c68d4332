// Adding, renaming and deleting labels in the library window: the tree, the label table, the
// contents, and the messages that reach the web library.
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

#include "tests/gui/support/DemoLibrary.h"
#include "window/LabelCommands.h"
#include "library/LabelMessageQueue.h"
#include "tests/gui/labels/LabelsTestSupport.h"
#include "tests/gui/labels/LabelsTests.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/support/PostedEvents.h"
#include "window/MyWindowController.h"
#include "platform/QNAlertPanel.h"
#include "tests/support/ScopedTempDir.h"
#include "platform/VellumAlertPanel.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Identity.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_UpdateContents.h"
#include "common/VellumUtilDate.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "window/LabelManager.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/ContentsRowModel.h"
#include <QListView>
#include <QTableView>

#include "tools/weblibd/FaultInjector.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibServer.h"

using namespace LabelsTest;
using IndexPath = TreeController::IndexPath;

namespace {

// A window on a fresh library whose server cannot be reached.
struct Library {
    // As a member, the fixture is fully built before the constructor body writes the server
    // setting, and it is torn down after that body's work is no longer needed.
    LibraryFixture files;
    Library() { useUnreachableServer(); }
};

// The reference web library on loopback over plain HTTP (the library's debug mode), with the
// library's account.
class LoopbackWebLibrary {
public:
    // Starts the server and gives both sides the same login: account "u1" with its access code on
    // the server, and the pair "aid" and "ac" in the local identity database. The tests declare
    // Library before this object, so the fixture exists when the identity and settings are written
    // and outlives the server.
    LoopbackWebLibrary()
    {
        weblibd::WebLibServer::Options options;
        options.dataDir = m_dir.path() + "/server";
        options.logRequests = false;
        m_server = std::make_unique<weblibd::WebLibServer>(options, m_clock);
        m_server->start();
        weblibd::StoreAdmin(m_server->database(), *m_clock).createAccount("u1", "access-code-1");
        VellumDB_Identity identity(VellumDBStartup::DefaultPaths().identity);
        identity.OpenContents_DB();
        identity.InsertData({"aid", "u1"});
        identity.InsertData({"ac", "access-code-1"});
        const VellumConfigFile config;
        config.SetConfigInfo("debug_mode", "1");
        // The port is read from the running server, so this has to follow start().
        config.SetConfigInfo("staging_host", "127.0.0.1:" + std::to_string(m_server->port()));
    }
    // Stops the server while its clock and data folder still exist, since members are destroyed
    // only after this body has run.
    ~LoopbackWebLibrary() { m_server->stop(); }

    // The server answers the message that late from now on (for `count` requests, or all).
    void delay(const std::string& apiName, int milliseconds, int count = -1)
    {
        weblibd::FaultInjector::Fault fault;
        fault.kind = weblibd::FaultInjector::Fault::Kind::Delay;
        fault.delayMs = milliseconds;
        weblibd::FaultInjector::set(m_server->database(), apiName, fault, count);
    }

    // "API:FAULT[:COUNT]" as weblibd's fault command takes it.
    void fault(const std::string& option) { weblibd::FaultInjector::setFromOption(m_server->database(), option); }

    // One value of a query on the server's database ("" when there is none).
    std::string value(const std::string& sql) const
    {
        // The lock is held until the text has been copied and the statement finalized, because the
        // query runs on the connection that belongs to the running server.
        auto lock = m_server->database().lock();
        sqlite3_stmt* statement = nullptr;
        std::string text;
        // The conditions run in order, so a failed prepare never reaches the step. No row and an
        // SQL NULL both leave the text empty.
        if (sqlite3_prepare_v2(m_server->database().connection().handle(), sql.c_str(), -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own.
        sqlite3_finalize(statement);
        return text;
    }
    void exec(const std::string& sql)
    {
        auto lock = m_server->database().lock();
        m_server->database().connection().exec(sql);
    }

    // The account's labels as the server stored them, "name" or "name (deleted)", in the order
    // the server first heard of them.
    QStringList labels() const
    {
        // Reads the database file through a separate read-only connection, so it does not take the
        // lock that value() and exec() use. If the file cannot be opened or the query cannot be
        // prepared, the list stays empty.
        QStringList names;
        sqlite3* db = nullptr;
        const std::string file = m_dir.path() + "/server/weblibd.sqlite3";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, "SELECT name, delete_flag FROM label WHERE user_id = 'u1' ORDER BY rowid", -1,
                               &select, nullptr);
            while (select && sqlite3_step(select) == SQLITE_ROW) {
                QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
                // A row "Novels" with delete_flag 1 becomes "Novels (deleted)", so one list
                // comparison checks name, order and deletion together.
                names << (sqlite3_column_int(select, 1) ? name + " (deleted)" : name);
            }
            sqlite3_finalize(select);
        }
        // SQLite can hand back a connection even when opening fails, so it is closed on both
        // paths.
        sqlite3_close(db);
        return names;
    }

private:
    // Declared first and therefore destroyed last, after the server whose data folder lies inside
    // it.
    ScopedTempDir m_dir;
    std::shared_ptr<weblibd::SystemClock> m_clock = std::make_shared<weblibd::SystemClock>();
    std::unique_ptr<weblibd::WebLibServer> m_server;
};

} // namespace

// Qt Test calls the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Each test builds its own Library, so no labels or contents carry over
// from one test or data row to the next.
class LabelCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void newFoldersAreNamedUntitledWithCountersAppended()
    {
        Library library;
        auto window = shownWindow();
        for (int n = 0; n < 3; ++n) {
            // A new folder goes below the selected label, so the root is selected again in each
            // round to make the three folders siblings.
            select(*window, {0});
            window->addFolderAction();
            QVERIFY(window->labelCommands()->isAddLabel());
            // Without a typed text the editor is committed with the title it proposes.
            QVERIFY(commitTitle(*window));
        }
        // The counter is appended to the last title tried, not to the base name. For the third
        // folder "Untitled" is taken, adding 1 gives "Untitled1", which is taken too, and adding 2
        // gives "Untitled12".
        QCOMPARE(childTitles(*window, {0}),
                 QStringList({LibraryFixture::unlabeled(), "Untitled", "Untitled1", "Untitled12"}));
        const auto rows = labelRows();
        QCOMPARE(rows.size(), 3u);
        for (const auto& row : rows) {
            QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(QString::fromStdString(*row.label_id)).hasMatch());
            QCOMPARE(row.registerd, 0); // no server took it yet
            QCOMPARE(row.delete_flag, 0);
        }
        QCOMPARE(rows[2].name.value_or(""), std::string("Untitled12"));
        // The adding state holds while the title is being edited and must be cleared by the
        // commit, or a later rename would look like an addition.
        QVERIFY(!window->labelCommands()->isAddLabel());

        // Below a label the new label's row carries the whole path.
        select(*window, pathOf(*window, "Untitled1"));
        window->addFolderAction();
        QVERIFY(commitTitle(*window, QStringLiteral("Poems")));
        QVERIFY(labelNamed("Untitled1/Poems"));
    }

    void aNewFolderWhoseTypedTitleClashesKeepsItsTitleAndOneRow()
    {
        Library library;
        auto window = shownWindow();
        select(*window, {0});
        window->addFolderAction();
        QVERIFY(commitTitle(*window));
        select(*window, {0});
        window->addFolderAction();
        // The second folder is proposed as "Untitled1". Typing "Untitled" clashes with the first
        // one, so the folder falls back to its proposed title and is stored once under it.
        QVERIFY(commitTitle(*window, QStringLiteral("Untitled")));
        QCOMPARE(childTitles(*window, {0}), QStringList({LibraryFixture::unlabeled(), "Untitled", "Untitled1"}));
        QCOMPARE(labelRows().size(), 2u);
        QVERIFY(labelNamed("Untitled1"));

        // A new folder whose edit is abandoned is stored under its default title all the same.
        select(*window, {0});
        window->addFolderAction();
        // last() needs a non-empty list, so this line relies on addFolderAction having opened an
        // editor. Escape closes it without taking a typed title.
        QTest::keyClick(window->outlineView()->viewport()->findChildren<QLineEdit*>().last(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(labelRows().size(), 3u);
        // Both "Untitled" and "Untitled1" are taken by now, so the default title of the third
        // folder is "Untitled12".
        QVERIFY(labelNamed("Untitled12"));
    }

    void addingBelowTheTrashBoxUnlabeledOrNoSingleLabelIsRefused_data()
    {
        QTest::addColumn<QString>("selection"); // "" for none
        QTest::addColumn<QString>("key");
        QTest::newRow("trash box") << "trash"
                                   << "VLErrAddLabelToFixed";
        QTest::newRow("Unlabeled") << "unlabeled"
                                   << "VLErrAddLabelToFixed";
        QTest::newRow("nothing selected") << ""
                                          << "VLErrSelectOneLabel";
    }
    void addingBelowTheTrashBoxUnlabeledOrNoSingleLabelIsRefused()
    {
        QFETCH(QString, selection);
        QFETCH(QString, key);
        Library library;
        // The window is not shown here, because the refusal comes before any title editor is
        // needed.
        MyWindowController window;
        if (selection == "trash")
            select(window, {1});
        else if (selection == "unlabeled")
            select(window, {0, 0});
        else
            window.treeController()->selectionModel()->clearSelection();
        const QStringList before = LibraryFixture::outline(*window.treeController());
        QString shown;
        // The handler has to be in place before the action, which returns only once the panel is
        // dismissed. It copies the message first and then clicks the button that ends the panel.
        whenModalAppears([&](QWidget* modal) {
            auto* panel = qobject_cast<QNAlertPanel*>(modal);
            QVERIFY(panel);
            shown = panel->messageView()->toPlainText();
            panel->button1()->click();
        });
        window.addFolderAction();
        QCOMPARE(shown.toStdString(), localized(key.toUtf8().constData()));
        // A refusal must leave no trace: the tree is compared with its outline from before the
        // action, and the label table must hold no label.
        QCOMPARE(LibraryFixture::outline(*window.treeController()), before);
        QVERIFY(labelRows().empty());
    }

    void aTitleWithASlashPercentOrQuoteIsRefusedWithAnAlert_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("slash") << "A/B";
        QTest::newRow("percent") << "100%";
        QTest::newRow("quote") << "Tom's";
    }
    void aTitleWithASlashPercentOrQuoteIsRefusedWithAnAlert()
    {
        QFETCH(QString, typed);
        Library library;
        const std::string id = DemoLibrary::addLabel("Novels");
        auto window = shownWindow();
        select(*window, pathOf(*window, "Novels"));
        window->editFolderNameAction();
        QString shown;
        QSize size;
        // Registered before the title is committed, because the alert follows from that commit and
        // would otherwise find nobody to close it.
        whenModalAppears([&](QWidget* modal) {
            auto* panel = qobject_cast<VellumAlertPanel*>(modal);
            QVERIFY(panel);
            shown = panel->messageView()->toPlainText();
            size = panel->size();
            panel->button1()->click();
        });
        // This only confirms that an editor was open and received Return; whether the title was
        // accepted is checked below.
        QVERIFY(commitTitle(*window, typed));
        // The alert may come up after commitTitle has returned, so the comparison is retried while
        // the event loop runs.
        QTRY_COMPARE(shown.toStdString(), localized("VErrCannotSlash"));
        QCOMPARE(size, QSize(450, 130));
        QCOMPARE(childTitles(*window, {0}), QStringList({LibraryFixture::unlabeled(), "Novels"}));
        QCOMPARE(labelRows().size(), 1u);
        QCOMPARE(labelRows().front().name.value_or(""), std::string("Novels"));
        // Name and id are both compared, so replacing the row with a new one of the same name
        // would fail here too.
        QCOMPARE(labelRows().front().label_id.value_or(""), id);
    }

    void aRenameToASiblingsTitleOrToNothingIsUndoneSilently_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a sibling's title") << "Novels";
        QTest::newRow("empty") << "";
    }
    void aRenameToASiblingsTitleOrToNothingIsUndoneSilently()
    {
        QFETCH(QString, typed);
        Library library;
        DemoLibrary::addLabel("Novels");
        DemoLibrary::addLabel("Comics");
        auto window = shownWindow();
        select(*window, pathOf(*window, "Comics"));
        window->editFolderNameAction();
        // An empty typed text really clears the editor, unlike leaving the argument out, which
        // keeps the title already there.
        QVERIFY(commitTitle(*window, typed));
        // Posted events are worked off first, so that an alert raised late would be on screen when
        // the next line looks for one.
        QVERIFY(postedEventsProcessed());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(childTitles(*window, {0}), QStringList({LibraryFixture::unlabeled(), "Novels", "Comics"}));
        QVERIFY(labelNamed("Comics"));
    }

    void fixedLabelsCannotBeRenamedOrDeleted_data()
    {
        QTest::addColumn<IndexPath>("path");
        QTest::newRow("All contents") << IndexPath{0};
        QTest::newRow("Unlabeled") << IndexPath{0, 0};
        QTest::newRow("trash box") << IndexPath{1};
    }
    void fixedLabelsCannotBeRenamedOrDeleted()
    {
        QFETCH(IndexPath, path);
        Library library;
        auto window = shownWindow();
        const QStringList before = LibraryFixture::outline(*window->treeController());
        select(*window, path);
        window->editFolderNameAction();
        // commitTitle returns false when it finds no visible editor, which is how the test sees
        // that the rename never began.
        QVERIFY(!commitTitle(*window, QStringLiteral("Mine"))); // no editor opened
        window->removeFolderAction(); // no question asked
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(LibraryFixture::outline(*window->treeController()), before);
    }

    void renamingALabelRenamesTheLabelsBelowAndSendsThemFirst()
    {
        Library library;
        LoopbackWebLibrary server;
        const std::string novels = DemoLibrary::addLabel("Novels");
        const std::string sf = DemoLibrary::addLabel("Novels/SF");
        // Shares the first five letters with "Novels" but is a sibling, so it must come through
        // the rename unchanged.
        const std::string novella = DemoLibrary::addLabel("Novella");
        DemoLibrary::Content tagged;
        tagged.labelId = novels;
        const std::int32_t content = DemoLibrary::addContent(tagged);
        // Moves the content's modification time back to the year 2000, so that the rename's update
        // shows even if all of this happens within one second.
        ageContent(content);
        const std::string sfModified = labelNamed("Novels/SF")->last_modify.value_or("");
        {
            auto window = shownWindow();
            select(*window, pathOf(*window, "Novels"));
            window->editFolderNameAction();
            QCOMPARE(window->labelCommands()->editBeforeTitle(), QStringLiteral("Novels"));
            QVERIFY(commitTitle(*window, QStringLiteral("Books")));
            QCOMPARE(childTitles(*window, {0}), QStringList({LibraryFixture::unlabeled(), "Books", "Novella"}));
            // The ids are compared under the new names: a rename keeps each row's id and changes
            // only the path, so "Novels/SF" becomes "Books/SF".
            QCOMPARE(labelNamed("Books")->label_id.value_or(""), novels);
            QCOMPARE(labelNamed("Books/SF")->label_id.value_or(""), sf);
            QCOMPARE(labelNamed("Books/SF")->last_modify.value_or(""), sfModified); // kept below
            QCOMPARE(labelNamed("Novella")->label_id.value_or(""), novella); // not a child
            QVERIFY(!labelNamed("Novels"));
            // Renaming a label counts as a change to the contents filed under it, so the aged time
            // must be gone.
            QVERIFY(contentRow(content).last_modify != std::optional<std::string>("2000-01-01 00:00:00"));
            // Sending happens behind the window's back, so the queue is emptied before the window
            // goes and the server's table is read.
            window->labelMessages()->waitUntilIdle();
        }
        // The server knew neither label, so it records them in the order of the one message.
        QCOMPARE(server.labels(), QStringList({"Books/SF", "Books"}));
    }

    void deletingALabelMarksItAndThoseBelowAndTrashesTheirContents_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void deletingALabelMarksItAndThoseBelowAndTrashesTheirContents()
    {
        QFETCH(bool, confirm);
        Library library;
        LoopbackWebLibrary server;
        const std::string novels = DemoLibrary::addLabel("Novels");
        const std::string sf = DemoLibrary::addLabel("Novels/SF");
        const std::string comics = DemoLibrary::addLabel("Comics");
        // Keeps the content ids by title so that the checks below can look each one up again.
        std::map<std::string, std::int32_t> contents;
        for (const auto& [name, labelId] : {std::pair{"novel", novels}, {"sf", sf}, {"comic", comics}}) {
            DemoLibrary::Content content;
            content.title = name;
            content.labelId = labelId;
            contents[name] = DemoLibrary::addContent(content);
        }
        {
            auto window = shownWindow();
            select(*window, pathOf(*window, "Novels"));
            QSize size;
            whenModalAppears([&](QWidget* modal) {
                auto* panel = qobject_cast<VellumAlertPanel*>(modal);
                QVERIFY(panel);
                size = panel->size();
                QCOMPARE(panel->messageView()->toPlainText().toStdString(), localized("VLMsgDeleteFolder"));
                (confirm ? panel->button2() : panel->button1())->click();
            });
            window->removeFolderAction();
            QCOMPARE(size, QSize(500, 250));
            QCOMPARE(childTitles(*window, {0}), confirm
                                                    ? QStringList({LibraryFixture::unlabeled(), "Comics"})
                                                    : QStringList({LibraryFixture::unlabeled(), "Novels", "Comics"}));
            // Waited for in the cancelled case as well: an empty server list then means that
            // nothing was sent, not that a message is still on its way.
            window->labelMessages()->waitUntilIdle();
        }
        // Deleting only sets delete_flag and leaves the row in place, so labelNamed still finds
        // the label afterwards.
        QCOMPARE(labelNamed("Novels")->delete_flag, confirm ? 1 : 0);
        QCOMPARE(labelNamed("Novels/SF")->delete_flag, confirm ? 1 : 0);
        QCOMPARE(labelNamed("Comics")->delete_flag, 0);
        for (const char* name : {"novel", "sf"}) {
            QCOMPARE(contentRow(contents[name]).recycle, confirm ? 1 : 0);
            // Contents of a deleted label lose their tag as well as going to the trash, while a
            // cancelled deletion leaves both as they were.
            QCOMPARE(tagOf(contents[name]).empty(), confirm);
        }
        QCOMPARE(contentRow(contents["comic"]).recycle, 0);
        QCOMPARE(tagOf(contents["comic"]), comics);
        // A deletion is sent with the parent first, the reverse of the order after a rename.
        // "Comics" was not changed, so the server never hears of it.
        QCOMPARE(server.labels(), confirm ? QStringList({"Novels (deleted)", "Novels/SF (deleted)"}) : QStringList());
    }
    void aSlowServerNeverHoldsUpTheWindow()
    {
        Library library;
        LoopbackWebLibrary server;
        // Three seconds leave ample time for the checks that must run before the server has
        // answered.
        server.delay("SetLabel", 3000);
        {
            auto window = shownWindow();
            select(*window, {0});
            window->addFolderAction();
            QVERIFY(commitTitle(*window, QStringLiteral("Patient")));
            // Stored and back in the event loop while the server still sits on the message.
            QVERIFY(labelNamed("Patient"));
            // An empty list here shows that the commit returned before the server stored the
            // label, so the window did not wait for the reply.
            QVERIFY(server.labels().isEmpty());
            window->labelMessages()->waitUntilIdle();
        }
        QCOMPARE(server.labels(), QStringList({"Patient"}));
    }

    // Quitting gives the label messages a second at most, so it does not wait for a server that
    // holds the first message back for six; what did not go out then stays unregistered in the
    // library and reaches the server with the next offline flush.
    void quittingWaitsASecondAtMostAndLosesNoLabel()
    {
        Library library;
        LoopbackWebLibrary server;
        // Only the first SetLabel request is held back. The count of 1 lets the later flush go
        // through without delay.
        server.delay("SetLabel", 6000, 1);
        {
            // Leaving this scope destroys the window, which is the quitting under test. For that
            // reason waitUntilIdle is not called here.
            auto window = shownWindow();
            for (const char* title : {"Sent late", "Left queued"}) {
                select(*window, {0});
                window->addFolderAction();
                QVERIFY(commitTitle(*window, QString::fromLatin1(title)));
            }
            QCOMPARE(labelNamed("Left queued")->registerd, 0);
        }
        // The window is gone while the server still holds the first message.
        QCOMPARE(labelNamed("Sent late")->registerd, 0);
        QVERIFY(server.labels().isEmpty());
        // The limit of 30 seconds is well above the six seconds of delay. The message already
        // under way still arrives, although its window is gone.
        QTRY_COMPARE_WITH_TIMEOUT(server.labels(), QStringList({"Sent late"}), 30000);
        // The local row is marked only after the server's reply, so this is retried as well.
        QTRY_COMPARE(labelNamed("Sent late")->registerd, 1);
        // The second message was dropped from the queue on quitting, but its row with registerd 0
        // is what lets the flush find the label again.
        QCOMPARE(labelNamed("Left queued")->registerd, 0);

        VLServerConnectionWrapper::SendOfflineLog(); // as the next start or synchronisation does
        QCOMPARE(server.labels(), QStringList({"Sent late", "Left queued"}));
        QCOMPARE(labelNamed("Left queued")->registerd, 1);
    }

    // Opening a content from the grid or the list stores when it was opened, shows it in the
    // list and reports it to the server, or queues the report while the server is away.
    void openingAContentRecordsAndReportsTheAccess()
    {
        Library library;
        LoopbackWebLibrary server;
        DemoLibrary::Content content;
        content.title = "Opened";
        const std::int32_t id = DemoLibrary::addContent(content);
        const std::string downloadId = contentRow(id).download_id.value_or("");
        // Gives the server a content with the same download id, so that the access report has a
        // row to update.
        server.exec("INSERT INTO contents(download_id, user_id, contents_id, file_type, title, changed) VALUES('" +
                    downloadId + "', 'u1', 'c-opened', '1', 'Opened', 0)");
        // Reads the stored time from the database on each call, so it shows what was written and
        // not what the window displays. The row has to exist, as the result is dereferenced
        // unchecked.
        auto accessOf = [id] {
            VellumDB_ContentsInfo infos(VellumDBStartup::DefaultPaths().library);
            infos.OpenContents_DB();
            return infos.SelectDataByColumn("id", std::to_string(id))->last_access_date.value_or("");
        };
        auto queued = [] {
            VellumDB_UpdateContents queue(VellumDBStartup::DefaultPaths().library);
            queue.OpenContents_DB();
            // The table is created before counting, so that the count works even when no report
            // was ever queued.
            queue.CreateTable();
            return queue.GetRowsFromTable("update_contents");
        };
        VLServerConnectionWrapper::GetServerLabelList(std::nullopt); // binds the library to the account
        ageContent(id);
        auto window = shownWindow();
        select(*window, {0});

        QListView* grid = window->imageBrowserViewController()->getThumbView();
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        // The signal is emitted directly, so the test does not depend on where the thumbnail is
        // drawn.
        emit grid->doubleClicked(grid->model()->index(0, 0));
        const std::string opened = accessOf();
        QVERIFY(opened != "2026-01-01 00:00:00");
        // One time stamp serves both columns, so the access time and the modification time must be
        // equal.
        QCOMPARE(contentRow(id).last_modify.value_or(""), opened);
        window->labelMessages()->waitUntilIdle();
        QCOMPARE(server.value("SELECT last_access_date FROM contents WHERE download_id = '" + downloadId + "'"),
                 opened);
        QCOMPARE(queued(), 0);

        // The server answers with a proxy's error page: the list's double click still records
        // it, and the report waits in the queue.
        server.fault("UpdateContents:html");
        ageContent(id);
        // The stamps count whole seconds, so the wait makes sure the second opening gets a later
        // one. The text form sorts by time, which is why a plain string comparison is enough
        // below.
        QTest::qWait(1100); // the next second
        QTableView* list = window->tableviewController()->tableView();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        emit list->doubleClicked(list->model()->index(0, 2));
        const std::string reopened = accessOf();
        QVERIFY(reopened > opened);
        window->labelMessages()->waitUntilIdle();
        // The failed report must be queued exactly once, after a count of 0 for the successful
        // one.
        QCOMPARE(queued(), 1);
        const auto rows = window->tableviewController()->contentsInfoList()->rows();
        // The database keeps the time in UTC and the list shows local time, so the stored value is
        // converted before comparing.
        QCOMPARE(rows.at(0).value("lastaccessdate").toString().toStdString(),
                 VellumUtil::ConvertFromUTCToLocalStr(reopened));
    }

    void aDeletedNamesakeOrTheTrashBoxRowIsNeverTakenForALabel()
    {
        Library library;
        DemoLibrary::addLabel("Novels", 1); // deleted earlier; rows are never removed
        const std::string novels = DemoLibrary::addLabel("Novels");
        const QString trashTitle = LibraryFixture::trash();
        const std::string trashLike = DemoLibrary::addLabel(trashTitle.toStdString());
        const std::int32_t content = DemoLibrary::addContent({});
        const QString id = QString::number(content);
        // labelRows leaves the trash box's own row out, so it is fetched here by its fixed id.
        auto trashRow = [] {
            VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
            labels.OpenContents_DB();
            return labels.SelectDataByColumn("label_id", "_TRASH_BOX");
        };
        QVERIFY(trashRow());

        auto window = shownWindow();
        window->UpdateContentsTagTable(LibraryFixture::all() + '/' + trashTitle, {id});
        // The path names a label below the root that merely has the trash box's title. The content
        // must get that label's tag and must not be marked as recycled.
        QCOMPARE(tagOf(content), trashLike);
        QCOMPARE(contentRow(content).recycle, 0);
        window->UpdateContentsTagTable(LibraryFixture::all() + "/Novels", {id});
        // Two rows are named "Novels", and the content must get the id of the one that is not
        // deleted.
        QCOMPARE(tagOf(content), novels);

        select(*window, pathOf(*window, "Novels"));
        window->editFolderNameAction();
        QVERIFY(commitTitle(*window, QStringLiteral("Books")));
        QCOMPARE(labelNamed("Books")->label_id.value_or(""), novels);
        // After the rename only the row deleted earlier still has the name "Novels", so finding it
        // with its flag set shows that it was left alone.
        QCOMPARE(labelNamed("Novels")->delete_flag, 1);

        select(*window, pathOf(*window, LibraryFixture::all() + '/' + trashTitle));
        // Confirms the question; the handler is set first because the action waits for the answer.
        whenModalAppears([](QWidget* modal) { qobject_cast<VellumAlertPanel*>(modal)->button2()->click(); });
        window->removeFolderAction();
        QCOMPARE(labelNamed(trashTitle.toStdString())->delete_flag, 1);
        // Deleting the label with the same title must not touch the trash box's own row.
        QCOMPARE(trashRow()->delete_flag, 0);
        window->labelMessages()->waitUntilIdle();
    }
};

// Returns what qExec returns, which is 0 when all tests passed; main adds the results of its
// suites to form the exit code.
int runLabelCommandsTest(int argc, char** argv)
{
    LabelCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabelCommandsTest.moc"
