// The download dialog: which contents it offers and how, downloads from a store's address over
// loopback HTTP (three at a time), download-all, cancel and closing while downloads run.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "download/CollectionViewItem.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyWindowController.h"
#include "cloudstorage/OperationQueue.h"
#include "common/QNBundle.h"
#include "tests/support/TestHttpServer.h"
#include "platform/VellumAlertPanel.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "tests/support/FileContents.h"

namespace {

// Expected texts come from the same string table as the dialog's, so the comparisons do not depend
// on the language the tests run in.
QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// A store on loopback: "/fast/<name>" answers its bytes at once, "/slow/<name>[?size=n]" trickles
// n bytes (8 KiB every 20 ms) until the client goes away, "/missing" answers 404. Counts the
// requests by path.
class Store final {
public:
    // 2 MiB in pieces of 8 KiB is 256 pieces, which at 20 ms each takes more than five seconds:
    // time enough to cancel midway.
    static constexpr std::size_t kSlowSize = 2 * 1024 * 1024;

    // All routes are registered before the server starts. The handlers run on the server's threads
    // while the test reads the counts, hence the mutex around the map and the atomic stop flag.
    Store()
    {
        m_http.server().Get(R"(/fast/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            count(request.path);
            response.set_content(bodyFor(request.matches[1]), "application/pdf");
        });
        m_http.server().Get(R"(/slow/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            // The path excludes the query, so a request for /slow/SlowA?size=163840 is counted
            // under /slow/SlowA.
            count(request.path);
            const std::size_t size =
                request.has_param("size") ? std::stoul(request.get_param_value("size")) : kSlowSize;
            // The server calls the provider again and again with the offset reached and the length
            // still to send, until the whole size is written or the provider returns false.
            response.set_content_provider(
                size, "application/pdf", [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Returning false ends the response early, so a store that is being destroyed
                    // need not trickle out the rest.
                    if (m_stopping)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // A PDF: the dialog keeps nothing else.
                    std::string piece(std::min<std::size_t>(length, 8192), static_cast<char>('a' + offset % 26));
                    // Five characters replace five, which keeps the piece at its announced length.
                    // This needs a first piece of at least five bytes; a shorter one would grow.
                    if (offset == 0)
                        piece.replace(0, 5, "%PDF-");
                    // The result of the write is passed on, so the trickle ends once the client
                    // has gone.
                    return sink.write(piece.data(), piece.size());
                });
        });
        m_http.server().Get("/missing", [this](const httplib::Request& request, httplib::Response& response) {
            count(request.path);
            response.status = 404;
        });
        m_http.start();
    }
    // The flag is set before any member is destroyed, so responses still running see it while the
    // server shuts down.
    ~Store() { m_stopping = true; }

    // Static, so that a test can work out the expected file without a store. The text starts with
    // the PDF signature, as the dialog requires.
    static std::string bodyFor(const std::string& name) { return "%PDF-1.4\n% " + name + "\n%%EOF\n"; }
    std::string url(const std::string& path) const { return m_http.baseURL() + path; }
    // Looking up a path that was not requested adds an entry of 0 to the map, which is why the
    // method is not const; the sum in allRequests is unaffected.
    int requests(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_requests[path];
    }
    int allRequests()
    {
        std::lock_guard lock(m_mutex);
        int all = 0;
        for (const auto& [path, n] : m_requests)
            all += n;
        return all;
    }

private:
    void count(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        ++m_requests[path];
    }

    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    // Declared last and therefore destroyed first, while the flag, the mutex and the map its
    // handlers use still exist. Moving it up would break that order.
    TestHttpServer m_http;
};

// An aggregate, so a test lists the leading fields and leaves the others at their defaults:
// {"One", ""} is a content of type 1 that has no address, no file and no delete mark.
struct Wanted {
    std::string title;
    std::string url; // the store's address ("" for none)
    bool withFile = false; // the file is already here
    std::string fileType = "1";
    std::string downloadDate = "2026-01-01 00:00:00";
    int deleteFlag = 0;
};

// Works in two steps: the fixture inserts the content, then the row is read back to add the
// address and the size, which DemoLibrary::Content is not given here. The dialog must be built, or
// asked for again, afterwards to list it.
std::int32_t addContent(const Wanted& wanted)
{
    DemoLibrary::Content content;
    content.title = wanted.title;
    content.author = "Author of " + wanted.title;
    content.withFile = wanted.withFile;
    content.fileType = wanted.fileType;
    content.downloadDate = wanted.downloadDate;
    content.deleteFlag = wanted.deleteFlag;
    const std::int32_t id = DemoLibrary::addContent(content);
    VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
    contents.OpenContents_DB();
    // Dereferenced without a check because the row was inserted just above.
    auto row = *contents.SelectDataFromID(id);
    row.contents_url = wanted.url;
    // The size is that of the bodyFor text, 24 bytes for "Direct", and also for contents served
    // from /slow, whose real length comes from the store.
    row.file_size = static_cast<std::int32_t>(Store::bodyFor(wanted.title).size());
    contents.UpdateData(row);
    return id;
}

// Returns the first match or nullptr. The tests give each content its own title, so the match is
// unique.
CollectionViewItem* itemTitled(const DCInfoDlgCollectionCtrl& dialog, const QString& title)
{
    for (CollectionViewItem* item : dialog.items())
        if (item->item().title == title)
            return item;
    return nullptr;
}

// The place where the finished file belongs. It is known before the download, so tests also use it
// to check that nothing is there yet.
std::string fileOf(const CollectionViewItem* item)
{
    return item->item().path.toStdString();
}

// Slow enough for the downloads to overlap.
constexpr std::size_t kSmallSlowSize = 160 * 1024;

// isHidden looks at the widget's own hidden flag and not at its parents, so the answer holds even
// when the dialog is closed. An unsupported item is not idle in this sense, as its download button
// is hidden.
bool isIdle(const CollectionViewItem* item)
{
    return !item->isDownloading() && !item->downloadButton()->isHidden() && item->cancelButton()->isHidden() &&
           item->progressBar()->isHidden() && item->progressText()->isHidden();
}

// Answers the first modal panel that appears with its first button and keeps its message.
void answerModal(QString* message)
{
    // A modal panel blocks the call that opens it in an event loop of its own, so the answer has
    // to come from a timer started beforehand. Until a panel appears the timer keeps polling, so
    // the message must outlive it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, message] {
        // With no modal widget the cast gives null and the timer simply tries again 10 ms later.
        if (auto* panel = qobject_cast<VellumAlertPanel*>(QApplication::activeModalWidget())) {
            timer->stop();
            // Deletion is put off because the timer is still emitting the signal that runs this
            // function. It is stopped first, so a later panel is not answered too.
            timer->deleteLater();
            *message = panel->messageView()->toPlainText();
            // Clicked last, after the message has been read, since the click dismisses the panel.
            panel->button1()->click();
        }
    });
    timer->start(10);
}

} // namespace

// Each test builds its fixture first, then the store if it needs one, then the dialog or window,
// so they are destroyed in the opposite order. Progress reaches the items through the event loop,
// so the tests wait with the QTRY macros, which keep it running; a plain QVERIFY right after a
// call checks what must hold at once.
class DownloadDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name and runs it after each test function and each data row,
    // when the locals of the test are gone.
    void cleanup()
    {
        // Downloads of destroyed dialogs stop on their own threads; none may outlive its test.
        QTRY_COMPARE_WITH_TIMEOUT(DCInfoDlgCollectionCtrl::ClosingCount(), 0, 10000);
    }

    void anEmptyLibraryShowsTheAlertAndNoDialog()
    {
        LibraryFixture library;
        MyWindowController window;
        QString message;
        // Must come before DownloadContents, which does not return until the alert is answered.
        answerModal(&message);
        window.DownloadContents();
        QVERIFY(message.contains(localized("VLErrNoUpdateContents")));
        QVERIFY(window.dcInfoDlgArray().empty());

        // With a content, one dialog; asking again replaces it.
        addContent({"One", ""});
        window.DownloadContents();
        QCOMPARE(window.dcInfoDlgArray().size(), 1u);
        // Used only before the next request, which may destroy the dialog it points to.
        const DCInfoDlgCollectionCtrl* first = window.dcInfoDlgArray().front().get();
        QVERIFY(first->window()->isVisible());
        window.DownloadContents();
        QCOMPARE(window.dcInfoDlgArray().size(), 1u);
        QVERIFY(window.dcInfoDlgArray().front()->window()->isVisible());
    }

    void itemsShowEachContentAsItCanBeDownloaded()
    {
        LibraryFixture library;
        // Nothing in this test starts a download, so these addresses need no server behind them.
        addContent({"Older", "http://127.0.0.1:1/x", false, "1", "2025-03-01 10:00:00"});
        addContent({"Here", "", true, "2", "2026-02-01 10:00:00"});
        addContent({"Unsupported", "http://127.0.0.1:1/y", false, "3", "2025-12-01 10:00:00"});
        addContent({"Deleted", "http://127.0.0.1:1/z", false, "1", "2026-03-01 10:00:00", 1});
        DCInfoDlgCollectionCtrl dialog;

        // Added as Older, Here, Unsupported, Deleted, the contents must come out by date: February
        // 2026, December 2025, March 2025. The insertion order therefore cannot pass by accident.
        QStringList titles;
        for (const CollectionViewItem* item : dialog.items())
            titles << item->item().title;
        QCOMPARE(titles, (QStringList{"Here", "Unsupported", "Older"})); // newest first, deleted left out

        struct Expected {
            const char* title;
            bool downloadable;
            bool buttonShown;
            const char* buttonKey;
            bool notice;
        };
        // A content whose file is here keeps its button, with the text for completion, whereas an
        // unsupported one loses the button and gets the notice instead.
        const Expected cases[] = {
            {"Older", true, true, "VLDCInfoDownloadButton", false},
            {"Here", false, true, "VLDCInfoDownloadButton_Complete", false},
            {"Unsupported", false, false, "VLDCInfoDownloadButton", true},
        };
        for (const Expected& expected : cases) {
            const CollectionViewItem* item = itemTitled(dialog, expected.title);
            // The title is given as the message, so a failure tells which case it belongs to.
            QVERIFY2(item, expected.title);
            QCOMPARE(item->isDownloadable(), expected.downloadable);
            QCOMPARE(!item->downloadButton()->isHidden(), expected.buttonShown);
            QCOMPARE(item->downloadButton()->text(), localized(expected.buttonKey));
            QCOMPARE(!item->noticeText()->isHidden(), expected.notice);
            QCOMPARE(!item->noticeImage()->isHidden(), expected.notice);
            if (expected.notice) {
                QCOMPARE(item->noticeText()->text(), localized("VLErrNotSupported"));
                QVERIFY(!item->noticeImage()->pixmap().isNull());
            }
            QVERIFY(item->cancelButton()->isHidden() && item->progressBar()->isHidden());
            QVERIFY(item->item().downloaddate.startsWith(localized("VLDCInfoDownloadText")));
            QCOMPARE(item->item().author, "Author of " + QString(expected.title));
        }

        // The thumbnail (600 x 800) is composed once the item is painted, fitted to the item.
        dialog.ShowWindow(nullptr, [] {});
        QTRY_VERIFY(!dialog.items().front()->thumbnailView()->pixmap().isNull());
        // Both sides are scaled by 0.12, which keeps the proportions: 600 becomes 72 and 800
        // becomes 96.
        QCOMPARE(dialog.items().front()->thumbnailView()->pixmap().size(), QSize(72, 96));
    }

    void aDirectDownloadPutsTheFileInPlace()
    {
        LibraryFixture library;
        Store store;
        addContent({"Direct", store.url("/fast/Direct")});
        DCInfoDlgCollectionCtrl dialog;
        int refreshes = 0;
        dialog.ShowWindow(nullptr, [&] { ++refreshes; });
        CollectionViewItem* item = itemTitled(dialog, "Direct");
        QVERIFY(item->isDownloadable());

        item->downloadButton()->click();
        // No event loop runs between the click and these checks, so the item has to switch its
        // state and its controls within the click itself.
        QVERIFY(item->isDownloading());
        QVERIFY(!item->cancelButton()->isHidden() && !item->progressBar()->isHidden() &&
                item->downloadButton()->isHidden());
        QTRY_VERIFY(!item->isDownloading());

        // Compares the whole content, so a truncated or padded file fails as well.
        QCOMPARE(readFile(fileOf(item)), Store::bodyFor("Direct"));
        QVERIFY(isIdle(item));
        QCOMPARE(item->downloadButton()->text(), localized("VLDCInfoDownloadButton_Complete"));
        QVERIFY(!item->isDownloadable());
        QCOMPARE(refreshes, 1); // the parent redraws once the last download ended

        // A file that is here is never fetched again.
        item->BeginDownload();
        QVERIFY(!item->isDownloading());
        QCOMPARE(store.requests("/fast/Direct"), 1);
    }

    void downloadAllSkipsWhatCannotBeDownloadedAndRunsThreeAtATime()
    {
        LibraryFixture library;
        Store store;
        // 160 KiB is 20 pieces of 8 KiB, so each slow download lasts at least 400 ms and three of
        // them are sure to overlap.
        for (const char* name : {"SlowA", "SlowB", "SlowC", "SlowD"})
            addContent({name, store.url(std::string("/slow/") + name + "?size=" + std::to_string(kSmallSlowSize))});
        addContent({"Fast", store.url("/fast/Fast")});
        addContent({"Unsupported", store.url("/fast/Unsupported"), false, "3"});
        addContent({"Here", store.url("/fast/Here"), true});
        DCInfoDlgCollectionCtrl dialog;
        int refreshes = 0;
        dialog.ShowWindow(nullptr, [&] { ++refreshes; });

        dialog.AllDownload();
        // Four slow ones and Fast. Unsupported and Here must not enter the queue at all, as the
        // next two checks confirm from the items.
        QCOMPARE(dialog.queue()->operationCount(), 5u);
        QVERIFY(!itemTitled(dialog, "Unsupported")->isDownloading());
        QVERIFY(!itemTitled(dialog, "Here")->isDownloading());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.queue()->operationCount(), 0u, 60000);
        // An empty queue does not yet mean that the items have taken note of the end, so their
        // state is waited for separately.
        QTRY_VERIFY(std::none_of(dialog.items().begin(), dialog.items().end(),
                                 [](const CollectionViewItem* item) { return item->isDownloading(); }));

        // The exact value proves two things: no more than three ran together, and three really
        // did.
        QCOMPARE(dialog.queue()->peakConcurrency(), 3u);
        QCOMPARE(store.requests("/fast/Unsupported"), 0);
        QCOMPARE(store.requests("/fast/Here"), 0);
        // One request for each of the five downloads, so none was repeated.
        QCOMPARE(store.allRequests(), 5);
        QVERIFY(!std::filesystem::exists(fileOf(itemTitled(dialog, "Unsupported"))));
        for (const char* name : {"SlowA", "SlowB", "SlowC", "SlowD", "Fast"}) {
            const CollectionViewItem* item = itemTitled(dialog, name);
            QVERIFY2(isIdle(item) && !item->isDownloadable(), name);
            QCOMPARE(item->downloadButton()->text(), localized("VLDCInfoDownloadButton_Complete"));
        }
        QCOMPARE(std::filesystem::file_size(fileOf(itemTitled(dialog, "SlowA"))), kSmallSlowSize);
        // One redraw for the whole batch and not one for each file.
        QCOMPARE(refreshes, 1);
    }

    void cancelMidDownloadRemovesThePartialFile()
    {
        LibraryFixture library;
        Store store;
        // Without a size in the address the store sends 2 MiB, so the download is still running
        // when it is cancelled.
        addContent({"Slow", store.url("/slow/Slow")});
        DCInfoDlgCollectionCtrl dialog;
        dialog.ShowWindow(nullptr, [] {});
        CollectionViewItem* item = itemTitled(dialog, "Slow");

        item->downloadButton()->click();
        // Part-way: the bar moved and part of the file is written.
        QTRY_VERIFY_WITH_TIMEOUT(item->progressBar()->value() >= 2, 20000);
        QVERIFY(item->progressText()->text().endsWith('%'));
        QVERIFY(!std::filesystem::exists(fileOf(item))); // written aside until complete
        item->cancelButton()->click();
        // Checked without waiting: the controls must change with the click, though the download
        // itself may take longer to stop. The wait for isIdle below covers that part.
        QVERIFY(item->cancelButton()->isHidden() && item->progressBar()->isHidden());
        QVERIFY(!item->downloadButton()->isHidden());

        QTRY_VERIFY(isIdle(item));
        QVERIFY(!std::filesystem::exists(fileOf(item)));
        QVERIFY(item->isDownloadable());
        QCOMPARE(item->downloadButton()->text(), localized("VLDCInfoDownloadButton"));
        // Cancelling is no error, so it leaves no notice, unlike a failed download.
        QVERIFY(item->noticeText()->isHidden());

        // And it can be downloaded again (the server now gets a second request).
        item->downloadButton()->click();
        QVERIFY(item->isDownloading());
        // Waits for the request to arrive before cancelling. A cancel that came earlier could stop
        // the download before it reached the store, and the count would stay at 1.
        QTRY_COMPARE(store.requests("/slow/Slow"), 2);
        dialog.AllCancel();
        QTRY_VERIFY(isIdle(item));
        QVERIFY(!std::filesystem::exists(fileOf(item)));
    }

    void aStoreErrorLeavesTheItemDownloadableWithANotice()
    {
        LibraryFixture library;
        Store store;
        addContent({"Missing", store.url("/missing")});
        DCInfoDlgCollectionCtrl dialog;
        dialog.ShowWindow(nullptr, [] {});
        CollectionViewItem* item = itemTitled(dialog, "Missing");
        item->BeginDownload();
        QTRY_VERIFY(!item->isDownloading());
        QVERIFY(isIdle(item) && item->isDownloadable());
        QVERIFY(!std::filesystem::exists(fileOf(item)));
        // isIdle does not look at the notice, so it is checked on its own. It begins with the
        // general error text and also carries the HTTP status.
        QVERIFY(!item->noticeText()->isHidden());
        QVERIFY(item->noticeText()->text().startsWith(localized("VLErrDownload")));
        QVERIFY(item->noticeText()->text().contains("404"));
        // A failed download is not tried again by itself.
        QCOMPARE(store.requests("/missing"), 1);
    }

    void closingLetsTheDownloadsRunOn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("close box") << "box";
        QTest::newRow("Escape") << "escape";
    }

    // Runs once for each way of closing. All three must hide the window, redraw the parent at once
    // and leave the queue working.
    void closingLetsTheDownloadsRunOn()
    {
        QFETCH(QString, how);
        LibraryFixture library;
        Store store;
        const std::vector<std::string> names = {"SlowA", "SlowB", "SlowC", "SlowD"};
        // Long enough that none ends before the dialog is closed.
        constexpr std::size_t size = 4 * kSmallSlowSize;
        // Each file is 640 KiB, or 80 pieces, and takes at least 1.6 seconds. With three at a time
        // the fourth starts only when another has ended, so it is still waiting when the dialog
        // closes.
        for (const std::string& name : names)
            addContent({name, store.url("/slow/" + name + "?size=" + std::to_string(size))});
        DCInfoDlgCollectionCtrl dialog;
        int refreshes = 0;
        dialog.ShowWindow(nullptr, [&] { ++refreshes; });
        dialog.AllDownload();
        // Only the first three items are watched. The fourth cannot move while they run, so
        // waiting for it too would last until one of them had ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(dialog.items().begin(), dialog.items().begin() + 3,
                        [](const CollectionViewItem* item) { return item->progressBar()->value() >= 1; }),
            20000);

        if (how == "button")
            dialog.window()->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        else if (how == "box")
            dialog.window()->close();
        else
            QTest::keyClick(dialog.window(), Qt::Key_Escape);
        QVERIFY(!dialog.window()->isVisible());
        QCOMPARE(refreshes, 1); // closing redraws the parent at once
        QVERIFY(dialog.isDownloading());
        // Connected after the close so that only later endings are counted. The function refers to
        // this local variable, which is why the test must wait for all downloads before it
        // returns.
        int endedAfterClose = 0;
        for (CollectionViewItem* item : dialog.items())
            connect(item, &CollectionViewItem::downloadEnded, this, [&endedAfterClose] { ++endedAfterClose; });

        // Every download ends with its file, the fourth too, and the parent redraws after each.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDownloading(), 30000);
        for (const std::string& name : names) {
            const CollectionViewItem* item = itemTitled(dialog, QString::fromStdString(name));
            // The full size shows that the file was completed and not cut off by the close.
            QCOMPARE(std::filesystem::file_size(fileOf(item)), size);
            QCOMPARE(store.requests("/slow/" + name), 1);
            QCOMPARE(item->downloadButton()->text(), localized("VLDCInfoDownloadButton_Complete"));
        }
        QVERIFY(endedAfterClose >= 1); // the fourth at least
        // One redraw for the close and one for each later ending: if all four end after it, that
        // makes 1 + 4 = 5.
        QCOMPARE(refreshes, 1 + endedAfterClose);
    }

    void askingAgainWhileDownloadsRunShowsTheSameDialogUpToDate()
    {
        LibraryFixture library;
        Store store;
        addContent({"Slow", store.url("/slow/Slow?size=" + std::to_string(kSmallSlowSize)), false, "1",
                    "2026-01-01 00:00:00"});
        addContent({"Idle", store.url("/fast/Idle"), false, "1", "2025-01-01 00:00:00"});
        MyWindowController window;
        window.DownloadContents();
        // The window owns the dialog, so this pointer is good only while the window keeps that
        // dialog. The running download is what makes it do so here.
        DCInfoDlgCollectionCtrl* dialog = window.dcInfoDlgArray().front().get();
        CollectionViewItem* slow = itemTitled(*dialog, "Slow");
        slow->BeginDownload();
        QTRY_VERIFY_WITH_TIMEOUT(slow->progressBar()->value() >= 1, 20000);
        dialog->Close();

        // A content arrived meanwhile (a synchronisation): the next offer lists it beside the
        // download that goes on, in the same dialog.
        addContent({"Newer", store.url("/fast/Newer"), false, "1", "2026-06-01 00:00:00"});
        window.DownloadContents();
        QCOMPARE(window.dcInfoDlgArray().size(), 1u);
        // Comparing addresses proves that the dialog was kept and not rebuilt with the same
        // content.
        QCOMPARE(window.dcInfoDlgArray().front().get(), dialog);
        QVERIFY(dialog->window()->isVisible());
        QStringList titles;
        for (const CollectionViewItem* item : dialog->items())
            titles << item->item().title;
        // Newest first again: June 2026, January 2026, January 2025. The new content goes in front
        // of the running one and does not displace it.
        QCOMPARE(titles, (QStringList{"Newer", "Slow", "Idle"}));
        // The item object is the same too, so the pointer taken before the close still follows the
        // download.
        QCOMPARE(itemTitled(*dialog, "Slow"), slow);
        QVERIFY(slow->isDownloading());

        QTRY_VERIFY_WITH_TIMEOUT(!slow->isDownloading(), 30000);
        QCOMPARE(std::filesystem::file_size(fileOf(slow)), kSmallSlowSize);
        // A single request shows that offering the dialog again did not restart the download.
        QCOMPARE(store.requests("/slow/Slow"), 1);

        // Cancel-all is what stops downloads.
        addContent({"Stopped", store.url("/slow/Stopped"), false, "1", "2026-07-01 00:00:00"});
        window.DownloadContents();
        // Fetched anew because no download is running by now, so the window may have replaced the
        // dialog and the old pointer may dangle.
        dialog = window.dcInfoDlgArray().front().get();
        CollectionViewItem* stopped = itemTitled(*dialog, "Stopped");
        stopped->BeginDownload();
        QTRY_VERIFY_WITH_TIMEOUT(stopped->progressBar()->value() >= 1, 20000);
        // The button is found by its object name, so renaming it in the dialog breaks this test.
        dialog->window()->findChild<QPushButton*>(QStringLiteral("allCancelButton"))->click();
        QTRY_VERIFY(isIdle(stopped));
        QVERIFY(!std::filesystem::exists(fileOf(stopped)));
    }
};

// Generates a main function with the application object that the widgets need. The include below
// it brings in the meta-object code, required because the test class is declared in a source file.
QTEST_MAIN(DownloadDialogTest)
#include "DownloadDialogTest.moc"
