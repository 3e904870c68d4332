/*
 * Exercises the application from start-up to quit: the update offer and installation, library
 * ownership, the account dialog, opening files, auto-save, the offline queue, synchronisation runs
 * and a second launch. A test that builds an AppDelegate first makes a LibraryFixture, then
 * usually points the configuration at loopback servers before it calls
 * applicationDidFinishLaunching(). Workers run in the background while the QTRY macros keep the
 * event loop turning, and cleanup() waits for them to end. Messages go to a RecordingAlerts shared
 * through AlertPresenter, so tests can count and read them. The last test starts the built program
 * as separate processes instead.
 */
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTextBrowser>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "tests/gui/support/WhenModalAppears.h"
#include "app/AccountDialogController.h"
#include "library/AccountStore.h"
#include "common/AlertPresenter.h"
#include "tests/support/RecordingAlerts.h"
#include "app/AppDelegate.h"
#include "library/AutoSaveSettings.h"
#include "app/CancelRequest.h"
#include "common/CustomFile.h"
#include "tests/gui/support/LibraryFixture.h"
#include "app/MainThread.h"
#include "window/MyWindowController.h"
#include "window/SyncWindow.h"
#include "platform/ProgressDialogController.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "platform/Reachability.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "platform/SingleInstance.h"
#include "platform/VellumAlertPanel.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"
#include "common/VellumVerInfoFile.h"
#include "common/PropertyListFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"
#include "common/QNHttpTransfer.h"
#include "tests/support/TestCertificates.h"
#include "update/UpdateArchiveSignature.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"
#include "platform/VellumAlertPanel.h"

namespace fs = std::filesystem;

namespace {

std::string libraryOwner()
{
    VellumDB_ContentsDBInfo info(VellumDBStartup::DefaultPaths().library);
    info.OpenContents_DB();
    return info.SelectDataFromName("aid").value_or(VellumDB_contentsdbinfotable{}).value.value_or("<none>");
}

// Writes the owner directly, since AccountStore::Save() refuses a user other than the owner. This
// is how a test gets a library that belongs to somebody else.
void setLibraryOwner(const std::string& user)
{
    VellumDB_ContentsDBInfo info(VellumDBStartup::DefaultPaths().library);
    info.OpenContents_DB();
    info.UpdateData({"aid", user});
}

std::string identityValue(const std::string& name)
{
    VellumDB_Identity identity(VellumDBStartup::DefaultPaths().identity);
    identity.OpenContents_DB();
    return identity.SelectDataFromName(name).value_or(VellumDB_identitytable{}).value.value_or("<none>");
}

// Network status monitors in the tests look at loopback only: a port nobody listens on.
void useLoopbackServerHost(quint16 port = 0)
{
    // Listening on port 0 makes the system pick a free port. The server is closed at the end of
    // this block, so a later connection to that port finds no listener. A caller that has a live
    // server passes its port instead.
    if (port == 0) {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        port = closed.serverPort();
    }
    VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:" + std::to_string(port));
}

// Expected messages are looked up by key, so a test keeps passing when the wording of a text
// changes.
std::string localized(const char* key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

// The library's own resources (a link to the build's) made into a folder whose custom file
// names `publicKey` as the update signer; everything else still comes from the build.
void useUpdateSigner(const std::string& bundle, const std::string& publicKey)
{
    const fs::path resources = fs::path(bundle) / "Resources";
    // The order matters: the link's target has to be read before the link is removed, and the link
    // has to be gone before a folder can take its name. Removing the link leaves the build's
    // folder as it is.
    const fs::path shared = fs::read_symlink(resources);
    fs::remove(resources);
    fs::create_directory(resources);
    // The custom file is left out of the links because it is written below as a file of its own.
    // Through a link, that write could reach the build's copy.
    for (const auto& entry : fs::directory_iterator(shared))
        if (entry.path().filename() != "custom.plist")
            fs::create_symlink(entry.path(), resources / entry.path().filename());
    PropertyListFile::writeStringDict((resources / "custom.plist").string(), {{"UpdatePublicKey", publicKey}});
}

// The updater's private folders in a temporary folder.
int updateFolders(const std::string& temporary)
{
    // Looks at direct children only. Tests point TMPDIR at the folder first, so a count of 0
    // afterwards means the updater removed what it had made there.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temporary))
        count += entry.path().filename().string().starts_with("VLupdate-") ? 1 : 0;
    return count;
}

// A new version of a library's application folder, with its folder and its archive signed by
// `signer`, served over https (a throw-away CA the application trusts through "ca_bundle")
// by the library's web-library host, which offers it as version 99.0.0.
class PublishedUpdate final {
public:
    // Builds the update in the order its signatures need: program file, signed folder, zip, then
    // the signature over the finished zip. The handlers are registered before the server starts,
    // and the configuration is written once the port is known.
    PublishedUpdate(const std::string& bundle, const std::string& signer, bool forced)
        : m_appName(fs::path(bundle).filename().string()), m_server(m_certificates.certFile(), m_certificates.keyFile())
    {
        const fs::path app = fs::path(m_build.path()) / m_appName;
        fs::create_directories(app / "bin");
        // The text stands in for a program, so a test can tell by reading the file whether the new
        // version replaced the installed one.
        std::ofstream(app / "bin/vellumDesktop") << "new program";
        // The folder is signed after its file is in place and before it is zipped, so the archive
        // carries the signed state.
        UpdateManifest::WriteSigned(app.string(), signer);
        const std::string archive = m_build.path() + "/update.zip";
        // Running zip from inside the build folder makes the entry names start with the
        // application folder's name rather than with the temporary path. The y option stores
        // symbolic links as links.
        const auto zipped = RunProgram({"env", "-C", m_build.path(), "zip", "-qry", "update.zip", m_appName});
        if (zipped.exitCode != 0)
            qFatal("zip failed: %s", zipped.err.c_str());
        m_archive = readFile(archive);
        m_signature = UpdateArchiveSignature::Sign(UpdateArchiveSignature::Describe(archive), signer);

        // One pattern serves both "/update.zip" and "/update.zip.sig", and either request raises
        // the count. The handler runs on a server thread, hence the atomic counter; the two
        // strings are filled in before the server starts.
        m_server.server().Get(R"(/update\.zip(\.sig)?)", [this](const httplib::Request& request,
                                                                httplib::Response& response) {
            ++m_fetches;
            response.set_content(request.path.ends_with(".sig") ? m_signature : m_archive, "application/octet-stream");
        });
        // The flag is captured by value because the constructor's parameter is gone when a request
        // arrives. downloadURL() is called inside the handler, so the server's address is asked
        // for once it is running.
        m_server.server().Post(
            "/Vellum/GetVersion", [this, forced](const httplib::Request&, httplib::Response& response) {
                response.set_content(std::string("<GetVersion><Status>40000</Status><Version>99.0.0</Version>") +
                                         (forced ? "<ForceUpdate>true</ForceUpdate>" : "") +
                                         "<ReferURL>https://localhost/news</ReferURL><DownloadURL>" + downloadURL() +
                                         "</DownloadURL></GetVersion>",
                                     "text/xml");
            });
        m_server.start();
        VellumConfigFile config;
        config.SetConfigInfo("production_host", "localhost:" + std::to_string(m_server.port()));
        config.SetConfigInfo("ca_bundle", m_certificates.caFile());
        QNHttpTransfer::SetCABundle(m_certificates.caFile());
    }
    // The CA bundle is a static setting that outlives this object. Clearing it keeps a later test
    // from using the certificate file of this one.
    ~PublishedUpdate() { QNHttpTransfer::SetCABundle(std::nullopt); }

    std::string downloadURL() const { return m_server.baseURL() + "/update.zip"; }
    const std::string& appName() const { return m_appName; }
    // Requests for the archive or its signature so far.
    int fetches() const { return m_fetches; }

private:
    std::string m_appName;
    ScopedTempDir m_build;
    TestCertificates m_certificates;
    // Members are constructed in the order they are declared, and the server is built from the
    // certificate files, so it has to stay below m_certificates.
    TestHttpServer m_server;
    std::string m_archive;
    std::string m_signature;
    std::atomic<int> m_fetches{0};
};

// A window seen only as a synchronisation run sees it: notes what the run asks of it, on the
// main thread, without a progress dialog.
class RecordingSyncWindow : public SyncWindow {
public:
    explicit RecordingSyncWindow(QStringList& calls) : m_calls(calls) { }

    // Returns no dialog but notes that it was asked for one. A run has to cope with the null
    // pointer and still go on to its redraws.
    std::shared_ptr<ProgressDialogController> GetProgressDlgCtrl() const override
    {
        m_calls << "dialog";
        return nullptr;
    }
    void UpdateAllView() override { m_calls << "views"; }
    void UpdateOutlineView(const std::optional<QString>& labelPath) override
    {
        m_calls << "outline " + labelPath.value_or("<none>");
    }
    void DownloadContents() override { m_calls << "offer"; }

private:
    // A reference to the test's own list, so the calls can still be read after the window has been
    // destroyed.
    QStringList& m_calls;
};

// The same window as a QObject, which a run leaves alone once it is destroyed.
class ClosableSyncWindow final : public QObject, public RecordingSyncWindow {
public:
    using RecordingSyncWindow::RecordingSyncWindow;
};

} // namespace

// Qt Test runs the private slots in turn, with init() before and cleanup() after each data row. A
// slot whose name ends in "_data" supplies the rows for the slot named without that ending.
class AppDelegateTest : public QObject {
    Q_OBJECT
    std::shared_ptr<RecordingAlerts> m_alerts;

private slots:
    void init()
    {
        // A new recorder for each run, so a test can compare the number of messages with an
        // absolute count.
        m_alerts = std::make_shared<RecordingAlerts>();
        AlertPresenter::setCurrent(m_alerts);
    }
    void cleanup()
    {
        // Workers have to end before the recorder is taken away, because one that finishes late
        // may still have a message to present. The wait handles events, so work handed to the main
        // thread is not held up.
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        AlertPresenter::setCurrent(nullptr);
    }

    // The update offer at start-up: "later" fetches nothing; "install" and a forced update fetch
    // the update, and one signed with another key is refused with a message while the installed
    // version goes on; a verified update whose "VLUpdateFinish" panel is dismissed installs
    // nothing and does not quit.
    void updateOfferAndConfirmation_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("trusted"); // signed by the application's update signer
        // Counts from 1, as in button1() and button2(). The forced rows hold 0 because no offer is
        // shown there and the value is not used.
        QTest::addColumn<int>("offerAnswer"); // button of the offer panel
        // The offer and the confirmation both count: an unforced, verified update shows 2 panels,
        // a forced one only the confirmation, so 1. A refusal arrives through AlertPresenter and
        // adds none, which leaves 0 for the forced update with another signer.
        QTest::addColumn<int>("panels");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("refused");
        QTest::newRow("later") << false << false << 2 << 1 << false << false;
        QTest::newRow("install, another signer") << false << false << 1 << 1 << true << true;
        QTest::newRow("forced, another signer") << true << false << 0 << 0 << true << true;
        QTest::newRow("install, confirmation dismissed") << false << true << 1 << 2 << true << false;
        QTest::newRow("forced, confirmation dismissed") << true << true << 0 << 1 << true << false;
    }
    void updateOfferAndConfirmation()
    {
        QFETCH(bool, forced);
        QFETCH(bool, trusted);
        QFETCH(int, offerAnswer);
        QFETCH(int, panels);
        QFETCH(bool, fetched);
        QFETCH(bool, refused);
        LibraryFixture library(false);
        ScopedTempDir temporary;
        // Set before the delegate exists, because its start-up check may begin fetching at once.
        // Being declared after the folder, the variable is restored before the folder is removed.
        ScopedEnv tmpdir("TMPDIR", temporary.path());
        const auto signer = UpdateSignature::GenerateKeyPair();
        useUpdateSigner(library.bundle(), signer.publicKey);
        // Confirms that the application reads the rewritten resources. Without this, a stale key
        // would make the updates look wrongly signed, and the rows that expect a refusal would
        // pass for the wrong reason.
        QCOMPARE(CustomFile::GetUpdatePublicKey(), signer.publicKey);
        const std::string program = library.bundle() + "/bin/vellumDesktop";
        fs::create_directories(fs::path(program).parent_path());
        std::ofstream(program) << "installed program";

        // An untrusted row signs with a second, freshly made key pair. Its signatures are well
        // formed and fail only because they do not belong to the public key the application was
        // given.
        PublishedUpdate update(library.bundle(),
                               trusted ? signer.privateKey : UpdateSignature::GenerateKeyPair().privateKey, forced);

        int shown = 0;
        QTimer answering;
        // The panels open while the test is waiting further down, so a repeating timer has to find
        // and answer them. A tick with no modal panel, or with a modal widget of another type,
        // does nothing.
        connect(&answering, &QTimer::timeout, [&] {
            if (auto* panel = qobject_cast<VellumAlertPanel*>(QApplication::activeModalWidget())) {
                // The offer, unless forced; then the confirmation, which is dismissed.
                const bool isOffer = !forced && shown == 0;
                // isOffer is worked out before the count moves. In an unforced row the first panel
                // sees shown at 0 and is the offer; the next sees 1 and is the confirmation.
                ++shown;
                if (!isOffer)
                    panel->reject();
                else
                    (offerAnswer == 2 ? panel->button2() : panel->button1())->click();
            }
        });
        answering.start(10);
        // Starts as true, so the check after the block passes only if the delegate itself reported
        // that it is not quitting.
        bool quitting = true;
        {
            AppDelegate delegate; // the check starts during start-up and goes on in the background
            // The wait covers the whole exchange: asking for the version, fetching, verifying and
            // the answers to the panels, which the timer gives while events are handled here.
            QTRY_VERIFY_WITH_TIMEOUT(!delegate.UpdateInProgress(), 60000);
            quitting = delegate.quittingForUpdate();
        }
        answering.stop();
        QCOMPARE(shown, panels);
        // Only whether something was fetched matters, since the archive and its signature are
        // counted separately.
        QCOMPARE(update.fetches() > 0, fetched);
        QVERIFY(!quitting);
        QCOMPARE(readFile(program), std::string("installed program"));
        QCOMPARE(updateFolders(temporary.path()), 0); // nothing fetched or unpacked is left behind
        const auto alerts = m_alerts->messages();
        if (!refused) {
            QVERIFY(alerts.empty());
        } else {
            // There has to be exactly one message. The localized text is searched for within it,
            // so the message may hold more than that text.
            QCOMPARE(alerts.size(), std::size_t(1));
            QVERIFY(alerts.front().find(localized("VLErrUpdateNotVerified")) != std::string::npos);
        }
    }

    // The "VLUpdateFinish" panel decides: dismissed, nothing is installed and the application
    // goes on; confirmed, the update is installed and the application quits through its event
    // loop (not at once, and without opening the window). An installation that fails is told,
    // and the installed version goes on.
    void confirmedUpdateQuitsThroughTheEventLoop_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("installFails");
        QTest::addColumn<bool>("quits");
        QTest::newRow("dismissed") << false << false << false;
        QTest::newRow("confirmed") << true << false << true;
        // The failure flag has an effect only together with a confirmation, as a dismissed panel
        // never reaches the installer.
        QTest::newRow("confirmed, installation fails") << true << true << false;
    }
    void confirmedUpdateQuitsThroughTheEventLoop()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, installFails);
        QFETCH(bool, quits);
        LibraryFixture library(false);
        ScopedTempDir temporary;
        ScopedEnv tmpdir("TMPDIR", temporary.path());
        const std::string program = library.bundle() + "/bin/vellumDesktop";
        fs::create_directories(fs::path(program).parent_path());
        std::ofstream(program) << "installed program";
        AppDelegate delegate;
        // The start-up check (it finds nothing) ends before the update below is published.
        QTRY_VERIFY_WITH_TIMEOUT(!delegate.UpdateInProgress(), 60000);

        const auto signer = UpdateSignature::GenerateKeyPair();
        PublishedUpdate update(library.bundle(), signer.privateKey, true);
        // Prepares the update directly, without the delegate's own check, and hands over the
        // public key as an argument. That is why this test does not rewrite the custom file with
        // useUpdateSigner().
        const auto preparation =
            UpdateInstaller::Prepare(update.downloadURL(), "", update.appName(), signer.publicKey, nullptr, false);
        // The prepared update is dereferenced below, so the test has to stop here when there is
        // none; the refusal text then says why.
        QVERIFY2(preparation.prepared, preparation.refusal.c_str());
        int installs = 0;
        // Replaces the delegate's installer to count the calls and to be able to fail on demand.
        // Otherwise it runs the real installation, aimed at the fixture's application folder.
        delegate.SetUpdateInstaller([&](const UpdateInstaller::Prepared& prepared) {
            ++installs;
            if (installFails)
                throw QNException(QNExceptionName::kDesktop, 0, "Cannot install the new version");
            UpdateInstaller::Install(prepared, library.bundle());
        });

        // Arranged before the call below, because ConfirmAndInstallUpdate() returns only after the
        // panel has been answered.
        whenModalAppears([confirm](QWidget* modal) {
            auto* panel = qobject_cast<VellumAlertPanel*>(modal);
            QVERIFY(panel);
            QVERIFY(panel->messageView()->toPlainText().contains(QString::fromStdString(localized("VLUpdateFinish"))));
            if (confirm)
                panel->button1()->click();
            else
                panel->reject();
        });
        // The result tells whether the application will quit, not whether the user agreed: with a
        // failing installer the user confirms, the installer is called once, and the result is
        // still false.
        QCOMPARE(delegate.ConfirmAndInstallUpdate("Update", *preparation.prepared), quits);
        QCOMPARE(installs, confirm ? 1 : 0);
        QCOMPARE(delegate.quittingForUpdate(), quits);
        QCOMPARE(readFile(program), std::string(quits ? "new program" : "installed program"));
        QCOMPARE(updateFolders(temporary.path()), 0); // the prepared files are removed in every case
        QCOMPARE(m_alerts->messages().size(), std::size_t(installFails ? 1 : 0));

        // Launching goes on after the decision, as it would in the program. A window controller
        // may exist only if the application is staying.
        delegate.applicationDidFinishLaunching();
        QCOMPARE(delegate.windowController() != nullptr, !quits);
        // Still running: the quit waits for the event loop, which it then ends by itself.
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        // Tells the two outcomes apart by exit code. If the delegate has asked to quit, the loop
        // ends with 0 before the guard fires; if the application goes on, the guard ends it after
        // a second with 7. The signal comes once either way, since the loop is left in both cases.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(1000);
        QCOMPARE(QApplication::exec(), quits ? 0 : 7);
        QCOMPARE(aboutToQuit.count(), 1);
    }

    // A stalled update server holds up neither the window nor the quit: the check waits on a
    // worker, and quitting ends its exchange.
    void theWindowAppearsWhileTheUpdateServerStalls()
    {
        LibraryFixture library(false);
        TestHttpServer server;
        std::atomic<bool> release{false};
        std::atomic<int> asked{0};
        server.server().Post("/Vellum/GetVersion", [&](const httplib::Request&, httplib::Response& response) {
            ++asked;
            // Holds the answer for up to 1200 × 50 ms, which is 60 seconds, unless the test
            // releases it earlier. The limit keeps the server thread from hanging if the test
            // stops before that.
            for (int i = 0; i < 1200 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            response.set_content("<GetVersion><Status>40000</Status><Version>99.0.0</Version></GetVersion>",
                                 "text/xml");
        });
        server.start();
        VellumConfigFile config;
        // Together these settings send the version check to the stalled server, while the
        // production host is given a port with no listener.
        config.SetConfigInfo("debug_mode", "1");
        config.SetConfigInfo("license_host", "127.0.0.1:" + std::to_string(server.port()));
        useLoopbackServerHost();

        QElapsedTimer quitting;
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching();
            // Waits until the request has reached the server. Only then do the checks below show
            // that the window is up while an answer is still outstanding.
            QTRY_COMPARE(asked.load(), 1);
            QVERIFY(delegate.windowController()->window()->isVisible());
            QVERIFY(delegate.UpdateInProgress());
            QVERIFY(!release.load());
            // Started as the last statement of the block, so the time measured is that of the
            // delegate's destructor, which has to end the exchange that is still waiting.
            quitting.start();
        }
        const qint64 quitMs = quitting.elapsed();
        // Set after the time was taken; an earlier release could let the destructor finish because
        // the server had answered.
        release = true;
        qInfo("quit %lld ms after start while the update server stalled", static_cast<long long>(quitMs));
        QVERIFY2(quitMs < 10000, "the server holds its answer back for a minute");
        QVERIFY(m_alerts->messages().empty());
    }

    // Starts the application three times on one library: without an account, as its owner, and
    // after the library was given to another user. The fixture is shared, so each start finds what
    // the one before it left behind.
    void startUpRecordsTheVersionAndStopsForALibraryOfAnotherUser()
    {
        LibraryFixture library(false);
        {
            AppDelegate first;
            QCOMPARE(libraryOwner(), std::string("<none>")); // no account yet: nobody owns it
        }
        AccountStore::Save("A", "code-a");
        // Saving an account also claims a library that nobody owns yet, which is what the second
        // start is checked against.
        QCOMPARE(libraryOwner(), std::string("A"));
        {
            AppDelegate second; // same user: passes
            const std::string libraryId = identityValue("lid");
            // The record is looked up by library ID in the version file that goes with the custom
            // name. It was written while the second delegate started.
            const auto record = VellumVerInfoFile(CustomFile::GetCustomName()).GetVerInfo(libraryId);
            QVERIFY(record);
            QCOMPARE(record->at("UserID"), std::string("A"));
            QCOMPARE(record->at("LibraryID"), libraryId);
            QCOMPARE(record->at("RootPath"), *VellumUtil::GetDirPath(VellumUtil::RootDir));
            QVERIFY(!record->at("Version").empty());
        }

        // Changes the owner in the contents database only. The identity database still names "A",
        // and this disagreement is what the next start has to notice.
        setLibraryOwner("B");
        try {
            // The constructor itself has to throw, so a refused application never gets as far as a
            // window or an update check that the test would have to end.
            AppDelegate refused;
            QFAIL("the start went on with another user's library");
        } catch (const QNException& error) {
            QCOMPARE(error.name(), std::string("VellumDesktopException"));
            QCOMPARE(error.code(), 0);
            QCOMPARE(error.reason(), localized("VLErrCheckContentsDB"));
        }
        // A refused start must leave the owner as it was and not claim the library for the user on
        // this machine.
        QCOMPARE(libraryOwner(), std::string("B"));
    }

    void theAccountIsStoredOnlyForItsOwnLibrary()
    {
        LibraryFixture library(false);
        QVERIFY(!AccountStore::HasAccount());
        // Each pair lacks one half, first the user and then the code, so both arguments are shown
        // to be checked on their own.
        for (const auto& [user, code] : {std::pair{"", "x"}, std::pair{"A", ""}}) {
            try {
                AccountStore::Save(user, code);
                QFAIL("an empty user ID or access code was stored");
            } catch (const QNException& error) {
                QCOMPARE(error.name(), std::string("QNInvalidParam"));
            }
        }
        AccountStore::Save("A", "first");
        // The same user may save again, and the newer code replaces the older one. Only a change
        // of user is refused.
        AccountStore::Save("A", "second");
        QCOMPARE(identityValue("ac"), std::string("second"));
        try {
            AccountStore::Save("B", "other");
            QFAIL("another user took over the library");
        } catch (const QNException& error) {
            QCOMPARE(error.reason(), localized("VLErrCheckContentsDB"));
        }
        // The refused save must not leave half of itself behind: both the user and the code are
        // still those of "A".
        QCOMPARE(identityValue("aid"), std::string("A"));
        QCOMPARE(identityValue("ac"), std::string("second"));
    }

    void theAccountDialogIsOfferedAtTheFirstStartAndFromTheMenu()
    {
        LibraryFixture library(false);
        {
            AppDelegate delegate;
            useLoopbackServerHost();
            delegate.applicationDidFinishLaunching();
            AccountDialogController* dialog = delegate.accountDialog();
            QVERIFY(dialog && dialog->window()->isVisible());
            QCOMPARE(dialog->accessCodeField()->echoMode(), QLineEdit::Password);
            QVERIFY(!dialog->buttonOK()->isEnabled());
            // The blanks around the user ID are dropped when it is stored, so "  demo " becomes
            // "demo". The access code keeps the blank inside it.
            dialog->userIdField()->setText("  demo ");
            dialog->accessCodeField()->setText("s3cret code");
            QVERIFY(dialog->buttonOK()->isEnabled());
            QTest::mouseClick(dialog->buttonOK(), Qt::LeftButton);
            QVERIFY(!dialog->window()->isVisible());
            QCOMPARE(identityValue("aid"), std::string("demo"));
            QCOMPARE(identityValue("ac"), std::string("s3cret code"));
            // One click on OK reaches both databases: the account goes to the identity database
            // and the ownership to the library's own.
            QCOMPARE(libraryOwner(), std::string("demo"));

            auto* item = delegate.windowController()->window()->findChild<QAction*>("actionAccount");
            QVERIFY(item);
            // The menu brings back the same dialog object, so the pointer taken earlier is still
            // the one to look at.
            item->trigger();
            QVERIFY(dialog->window()->isVisible());
            QCOMPARE(dialog->userIdField()->text(), QString("demo"));
            QVERIFY(dialog->accessCodeField()->text().isEmpty()); // the code is never shown again
            dialog->window()->reject();
            QVERIFY(m_alerts->messages().empty());
        }
        // Created after the block has destroyed the first delegate, so it can know of the account
        // only from what was stored.
        AppDelegate next;
        next.applicationDidFinishLaunching();
        QVERIFY(!next.accountDialog()); // an account is recorded: not offered again
    }

    void openFileRefusesWhatIsNotADataFileWithOneAlert_data()
    {
        QTest::addColumn<QString>("path"); // "$H" is a home folder of the test's
        QTest::addColumn<QByteArray>("bytes"); // the file's bytes; "<dir>" a folder, "<none>" nothing
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("a text file in Downloads")
            << "$H/Downloads/notes.vld" << QByteArray("hello") << "VLErrNotADataFile";
        // The first bytes are those of a data file, so this one gets past the check that turns
        // away "hello". It is refused later and for a different reason.
        QTest::newRow("the header, then nothing a library can open")
            << "$H/Downloads/VL1/a.vld" << QByteArray("VLDATA not really") << "VLErrDataFileOtherLibrary";
        // The folder has the extension of a data file, which shows that the name alone is not
        // enough to be accepted.
        QTest::newRow("a folder") << "$H/Downloads/folder.vld" << QByteArray("<dir>") << "VLErrNotADataFile";
        QTest::newRow("a file gone meanwhile")
            << "$H/Downloads/gone.vld" << QByteArray("<none>") << "VLErrDataFileMissing";
    }
    void openFileRefusesWhatIsNotADataFileWithOneAlert()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reasonKey);
        LibraryFixture library;
        ScopedTempDir home;
        path.replace("$H", QString::fromStdString(home.path()));
        // The parent folder is made in every row, so in the row for the vanished file nothing but
        // the file itself is missing.
        fs::create_directories(fs::path(path.toStdString()).parent_path());
        if (bytes == "<dir>")
            fs::create_directories(path.toStdString());
        else if (bytes != "<none>")
            std::ofstream(path.toStdString()) << bytes.toStdString();

        AppDelegate delegate;
        useLoopbackServerHost();
        delegate.applicationDidFinishLaunching();
        QVERIFY(!delegate.applicationOpenFile(path));
        // Refused at once: no worker started, nothing waits, and the user read why.
        QCOMPARE(MainThread::RunningCount(), 0);
        QCOMPARE(delegate.waitingFiles(), 0);
        QVERIFY(delegate.filename().isEmpty());
        const auto messages = m_alerts->messages();
        QCOMPARE(messages.size(), std::size_t(1));
        // The message has to give the reason and also name the file, so that a user who opened
        // several can tell which one was refused.
        QVERIFY2(messages[0].find(localized(reasonKey.toUtf8().constData())) != std::string::npos, messages[0].c_str());
        QVERIFY2(messages[0].find(fs::path(path.toStdString()).filename().string()) != std::string::npos,
                 messages[0].c_str());
    }

    void autoSaveSettings_data()
    {
        QTest::addColumn<QString>("dl"); // "" for absent
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("dlAfter");
        QTest::addColumn<QString>("msgAfter");
        QTest::newRow("first use: defaults written, asked") << ""
                                                            << "" << true << "0"
                                                            << "1";
        QTest::newRow("asked again") << "0"
                                     << "1" << true << "0"
                                     << "1";
        // The two settings are independent: "msgflag_autosave" decides whether to ask,
        // "dl_autosave" whether to save. Here the flag is "0" and saving is "1", so files are
        // saved without a question.
        QTest::newRow("not asked again, auto-save on") << "1"
                                                       << "0" << false << "1"
                                                       << "0";
        QTest::newRow("not asked again, auto-save off") << "0"
                                                        << "0" << false << "0"
                                                        << "0";
    }
    void autoSaveSettings()
    {
        QFETCH(QString, dl);
        QFETCH(QString, msg);
        QFETCH(bool, asks);
        QFETCH(QString, dlAfter);
        QFETCH(QString, msgAfter);
        LibraryFixture library;
        const VellumConfigFile config;
        config.SetConfigInfo("dl_autosave", dl.toStdString());
        config.SetConfigInfo("msgflag_autosave", msg.toStdString());
        // ShouldAsk() does more than answer, as it writes the defaults on first use. It therefore
        // has to run before the stored values are compared.
        QCOMPARE(AutoSaveSettings::ShouldAsk(), asks);
        QCOMPARE(QString::fromStdString(config.GetConfigInfo("dl_autosave").value_or("")), dlAfter);
        QCOMPARE(QString::fromStdString(config.GetConfigInfo("msgflag_autosave").value_or("")), msgAfter);
        QCOMPARE(AutoSaveSettings::IsAutoSaveOn(), dlAfter == "1");
    }

    void autoSaveAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("notShowAgain");
        QTest::addColumn<QString>("dlAfter");
        QTest::addColumn<QString>("msgAfter");
        QTest::newRow("OK") << 0 << false << "1"
                            << "1";
        // The code decides only "dl_autosave": 0 gives "1" and -1 gives "0". The check box decides
        // only the flag, and inverted: ticked, it stores "0", so the question does not return.
        QTest::newRow("OK, do not ask again") << 0 << true << "1"
                                              << "0";
        QTest::newRow("Cancel") << -1 << false << "0"
                                << "1";
        QTest::newRow("Cancel, do not ask again") << -1 << true << "0"
                                                  << "0";
    }
    void autoSaveAnswers()
    {
        QFETCH(int, code);
        QFETCH(bool, notShowAgain);
        QFETCH(QString, dlAfter);
        QFETCH(QString, msgAfter);
        LibraryFixture library;
        // Called for its side effect: the defaults are in place before the answer is applied, as
        // they are when a user is asked.
        AutoSaveSettings::ShouldAsk();
        AutoSaveSettings::ApplyAnswer(code, notShowAgain);
        const VellumConfigFile config;
        QCOMPARE(QString::fromStdString(config.GetConfigInfo("dl_autosave").value_or("")), dlAfter);
        QCOMPARE(QString::fromStdString(config.GetConfigInfo("msgflag_autosave").value_or("")), msgAfter);
    }

    void autoSaveAsksOnceThenSynchronisesWithoutAsking()
    {
        LibraryFixture library;
        AccountStore::Save("demo", "code"); // no account dialog in the way
        AppDelegate delegate;
        useLoopbackServerHost();
        delegate.applicationDidFinishLaunching();
        int syncs = 0;
        // Counts the starts in place of a real synchronisation, so the test needs no server.
        delegate.SetAutoSaveSyncStarter([&syncs] { ++syncs; });

        // The question: "do not show again" toggled on, then OK.
        QString shownText;
        // Has to be set up before AutoSaveToWebLibrary(), which waits for the answer. The box is
        // ticked before OK, since OK closes the dialog and takes the state of the box with it.
        whenModalAppears([&](QWidget* modal) {
            shownText = modal->findChild<QLabel*>("textMessage")->text();
            QTest::mouseClick(modal->findChild<QCheckBox*>("checkNotShowMsg"), Qt::LeftButton);
            QTest::mouseClick(modal->findChild<QPushButton*>("buttonOK"), Qt::LeftButton);
        });
        delegate.AutoSaveToWebLibrary();
        QCOMPARE(shownText.toStdString(), localized("VLMsgAutoSave"));
        // The first call already synchronises, because OK switched auto-save on before the call
        // returned.
        QCOMPARE(syncs, 1);
        QCOMPARE(VellumConfigFile().GetConfigInfo("msgflag_autosave").value_or(""), std::string("0"));

        // Not asked again; every added file is saved at once.
        delegate.AutoSaveToWebLibrary();
        delegate.AutoSaveToWebLibrary();
        // One start from the answered question and one from each of the two calls after it: 1 + 2
        // = 3.
        QCOMPARE(syncs, 3);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void theOfflineQueueIsSentWhenTheServerBecomesReachable()
    {
        LibraryFixture library;
        QTcpServer server;
        // The server listens before the delegate starts, so the host monitor can find it reachable
        // the first time it looks.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        AppDelegate delegate;
        // Has to come before applicationDidFinishLaunching(), after which the host monitor is
        // checked to be watching this address.
        useLoopbackServerHost(server.serverPort());
        std::atomic<int> sent{0};
        std::atomic<bool> onWorker{false};
        const auto mainThread = std::this_thread::get_id();
        // The sender runs on a worker while the main thread polls its results, hence the atomics.
        // The flag is set before the count is raised, so a test that sees the count also sees the
        // flag.
        delegate.SetOfflineLogSender([&] {
            onWorker = std::this_thread::get_id() != mainThread;
            ++sent;
        });
        delegate.applicationDidFinishLaunching();
        QCOMPARE(delegate.hostReach()->host(), QString("127.0.0.1"));
        QTRY_COMPARE(sent.load(), 1);
        QVERIFY(onWorker.load());
        // A change of the internet monitor sends nothing. A send starts its worker with the
        // sender set at that moment, so each sender below names the change that started it.
        std::mutex causesMutex;
        QStringList causes;
        // Makes a sender that notes one cause. The cause is copied into it because the worker may
        // run it after this call has returned; the list is shared, so it is written under the
        // lock.
        const auto recordAs = [&](const QString& cause) {
            return [&, cause] {
                std::lock_guard lock(causesMutex);
                causes << cause;
            };
        };
        // Returns a copy taken under the lock, so the caller can search it while a worker appends
        // to the original.
        const auto recorded = [&] {
            std::lock_guard lock(causesMutex);
            return causes;
        };
        // Another change to reachable sends again. Both are told again until the host's has
        // sent (a change told while a send is still finishing passes without one).
        QTRY_VERIFY([&] {
            // QTRY_VERIFY evaluates this block again and again, so the changes are repeated with
            // every poll. The condition stops that as soon as "host" is recorded, and no further
            // sends are started.
            if (!recorded().contains("host")) {
                delegate.SetOfflineLogSender(recordAs("internet"));
                delegate.reachabilityChanged(delegate.internetReach());
                delegate.SetOfflineLogSender(recordAs("host"));
                delegate.reachabilityChanged(delegate.hostReach());
            }
            return recorded().contains("host");
        }());
        // A send the internet change had started would have ended before the host's could start.
        QVERIFY2(!recorded().contains("internet"), qPrintable(recorded().join(", ")));
    }

    void aSynchronisationRunRefreshesTheViewsOnlyWhenItSucceeded()
    {
        LibraryFixture library;
        AccountStore::Save("demo", "code");
        AppDelegate delegate;
        useLoopbackServerHost();
        delegate.applicationDidFinishLaunching();
        MyWindowController* window = delegate.windowController();
        const auto dialog = window->GetProgressDlgCtrl();
        std::atomic<bool> ranOnWorker{false};
        // Starts at -1 so that work that was never called can be told from an upload, which would
        // store 0.
        std::atomic<int> direction{-1};
        const auto mainThread = std::this_thread::get_id();

        // After a download-direction run the window offers the contents to download: on this
        // empty library that is the "nothing to download" alert.
        QString offer;
        // The offer opens while the test waits for the run to end, so its answer is arranged
        // before the run starts. The text is kept because the panel is gone by the time it is
        // compared.
        whenModalAppears([&](QWidget* modal) {
            if (auto* panel = qobject_cast<VellumAlertPanel*>(modal)) {
                offer = panel->messageView()->toPlainText();
                panel->button1()->click();
            }
        });
        MainThread().DetachThreadS3Sync(
            window, true, [&](QNProgress::IControl* progress, bool isDownload, CancelRequest&) {
                ranOnWorker = std::this_thread::get_id() != mainThread && progress != nullptr;
                direction = isDownload ? 1 : 0;
            });
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        QVERIFY(ranOnWorker.load());
        QCOMPARE(direction.load(), 1);
        QVERIFY(offer.contains(QString::fromStdString(localized("VLErrNoUpdateContents"))));
        // The offer came as a panel of its own. An entry here would mean that the run had reported
        // a failure.
        QVERIFY(m_alerts->messages().empty());
        QVERIFY(!dialog->window()->isVisible()); // closed by the redraw

        // The storage service in maintenance: its text is shown, the dialog does not stay open.
        MainThread().DetachThreadS3Sync(window, false, [](QNProgress::IControl*, bool, CancelRequest&) {
            throw QNException(QNExceptionName::kURLConnect, 50012, "maintenance");
        });
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        QCOMPARE(m_alerts->messages().size(), std::size_t(1));
        QVERIFY(m_alerts->messages().front().find(localized("VLErrS3Maintenance")) != std::string::npos);
        QVERIFY(!dialog->window()->isVisible());
    }

    // What a run asks of its window, in order: the dialog first; after a run that succeeded the
    // redraws, and after a download the offer of contents; after a failure nothing more.
    void aSynchronisationRunReportsToItsWindow_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("upload") << false << false << QStringList{"dialog", "views", "outline <none>"};
        QTest::newRow("download") << true << false << QStringList{"dialog", "views", "outline <none>", "offer"};
        QTest::newRow("failed download") << true << true << QStringList{"dialog"};
    }
    void aSynchronisationRunReportsToItsWindow()
    {
        QFETCH(bool, download);
        QFETCH(bool, fails);
        QFETCH(QStringList, calls);
        QStringList asked;
        // Lives on the stack, which is enough here because the test waits for the run to end
        // before it returns.
        RecordingSyncWindow window(asked);
        MainThread().DetachThreadS3Sync(&window, download, [fails](QNProgress::IControl*, bool, CancelRequest&) {
            if (fails)
                throw QNException(QNExceptionName::kURLConnect, 50012, "maintenance");
        });
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        // Compares the whole list, so a call too many or in another order fails as well as a
        // missing one.
        QCOMPARE(asked, calls);
        QCOMPARE(m_alerts->messages().size(), std::size_t(fails ? 1 : 0));
    }

    // A window closed while its run goes on is not reached once the run ends.
    void aSynchronisationRunLeavesAClosedWindowAlone()
    {
        QStringList asked;
        // Held by pointer so that it can be destroyed in the middle of the run. Its list of calls
        // belongs to the test and stays readable.
        auto window = std::make_unique<ClosableSyncWindow>(asked);
        std::atomic<bool> closed{false};
        MainThread().DetachThreadS3Sync(window.get(), true, [&closed](QNProgress::IControl*, bool, CancelRequest&) {
            while (!closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // The work is held until "closed" is set, so the run is certain to be under way here, and
        // it has already asked the window for its dialog.
        QTRY_COMPARE(asked, QStringList{"dialog"});
        // The window goes before the work is let go. In the other order the run could end first
        // and redraw a window that still exists.
        window.reset();
        closed = true;
        QTRY_COMPARE(MainThread::RunningCount(), 0);
        QCOMPARE(asked, QStringList{"dialog"});
        QVERIFY(m_alerts->messages().empty());
    }

    // The progress dialog's Cancel ends a synchronisation whose server has stopped answering:
    // at once, with nothing to tell, and the dialog goes.
    void cancelInTheProgressDialogEndsAStalledSynchronisation()
    {
        LibraryFixture library;
        AccountStore::Save("demo", "code");
        TestCertificates certificates;
        TestHttpServer server(certificates.certFile(), certificates.keyFile());
        std::atomic<bool> release{false};
        std::atomic<int> asked{0};
        // Runs before any route is looked up and marks the request as handled, so whatever path
        // the synchronisation asks for is stalled. Version checks are not counted, so a count
        // above 0 means that the synchronisation itself is waiting.
        server.server().set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path != "/Vellum/GetVersion") // the update check stalls too, and is left alone
                ++asked;
            // As in the stalled update check, 1200 rounds of 50 ms hold the answer for at most 60
            // seconds.
            for (int i = 0; i < 1200 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            response.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        });
        server.start();
        VellumConfigFile config;
        config.SetConfigInfo("production_host", "localhost:" + std::to_string(server.port()));
        config.SetConfigInfo("ca_bundle", certificates.caFile());
        // Only the run started here asks the stalled server.
        config.SetConfigInfo("auto_sync_interval", "0");

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        MyWindowController* window = delegate.windowController();
        const auto dialog = window->GetProgressDlgCtrl();
        MainThread().DetachThreadS3Sync(window, false, &AppDelegate::RunSync);
        // Cancel is pressed only after a request has reached the server; pressed earlier, it could
        // end the run before anything had stalled.
        QTRY_VERIFY_WITH_TIMEOUT(asked.load() > 0, 30000);
        QVERIFY(dialog->window()->isVisible());
        QVERIFY(dialog->buttonCancel()->isVisible());
        QElapsedTimer cancelling;
        cancelling.start();
        dialog->buttonCancel()->click();
        // Waits longer than the 5 seconds allowed below, so that a slow cancellation is still
        // measured and reported with its time.
        QTRY_COMPARE_WITH_TIMEOUT(MainThread::RunningCount(), 0, 30000);
        const qint64 cancelMs = cancelling.elapsed();
        // Released after the time was taken, so the run cannot have ended because the server
        // answered.
        release = true;
        qInfo("synchronisation ended %lld ms after Cancel", static_cast<long long>(cancelMs));
        QVERIFY2(cancelMs < 5000, "the server holds its answer back for a minute");
        // A run the user cancelled is not a failure, so nothing is reported.
        QVERIFY(m_alerts->messages().empty());
        QVERIFY(!dialog->window()->isVisible());
        QVERIFY2(!dialog->buttonCancel()->isVisible(), "the dialog serves the next run without it");
    }

    void aSecondLaunchHandsItsFileToTheRunningApplicationAndEnds()
    {
        LibraryFixture library;
        ScopedTempDir runtime;
        // The processes started below inherit this, so their socket lies in the temporary folder
        // and they do not meet an instance the developer has running.
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path());
        VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:1");
        const QString program = QString::fromStdString(std::string(std::getenv("VELLUM_BINARY_DIR")) +
                                                       "/VellumDesktop.app/bin/vellumDesktop");
        // Works out the socket's path from the application's path and the user ID, so the test can
        // watch for it from outside. The check below makes sure it lies in the temporary folder.
        const QString socket =
            SingleInstance::SocketPath(QString::fromStdString(VellumUtil::GetMyAppPath()), QString::number(::getuid()));
        QVERIFY(socket.startsWith(QString::fromStdString(runtime.path())));

        QProcess first;
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The socket's appearance is the sign that the first instance can take files. A second
        // launch before that could become the running instance itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 60000);

        // Three ways to start it again: a plain path, the "-cmd open -i" form, and no file at all.
        // In each case the second process has to end by itself.
        for (const QStringList& arguments :
             {QStringList{"/tmp/VL1/purchase.vld"}, QStringList{"-cmd", "open", "-i", "/tmp/VL2/purchase.vld"},
              QStringList{}}) {
            QProcess second;
            second.start(program, arguments);
            // A second instance that opened its own window would go on running and fail here after
            // a minute.
            QVERIFY(second.waitForFinished(60000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
        // Checked after all three launches, so none of the files handed over has brought the first
        // instance down.
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
