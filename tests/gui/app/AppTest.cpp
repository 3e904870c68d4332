/*
 * Checks how the desktop application starts and quits. The tests without a library go straight to
 * the static checks in AppStartup: system version, bundle path and command line. The others build
 * an AppDelegate over a LibraryFixture and drive it by hand: the constructor prepares folders and
 * databases, applicationDidFinishLaunching shows the window, and applicationWillTerminate stands
 * for quitting. Delegates built in sequence on one fixture share its files on disk, which is how
 * the tests see what one run leaves for the next.
 */
#include <QMainWindow>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/AppDelegate.h"
#include "app/AppStartup.h"
#include "window/LabelManager.h"
#include "window/LabelNames.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyWindowController.h"
#include "common/QNException.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_Label.h"
#include "common/VellumUtilPath.h"

namespace fs = std::filesystem;

class AppTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit around the lowest supported version, 3.2. 3.10 must pass although it would sort
    // below 3.2 as a decimal number, 4.0 must pass although its minor number is smaller, and 2.6
    // must fail although its minor number is larger.
    void osVersionCheck_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("supported");
        QTest::newRow("2.6 refused") << 2 << 6 << false;
        QTest::newRow("3.1 refused") << 3 << 1 << false;
        QTest::newRow("3.2 runs") << 3 << 2 << true;
        QTest::newRow("3.10 runs") << 3 << 10 << true;
        QTest::newRow("4.0 runs") << 4 << 0 << true;
        QTest::newRow("6.1 runs") << 6 << 1 << true;
        QTest::newRow("unreadable 0.0 refused") << 0 << 0 << false;
    }
    void osVersionCheck()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, supported);
        QNUtil::OSVer version;
        version.major = major;
        version.minor = minor;
        QCOMPARE(AppStartup::IsSupportedOSVersion(version), supported);
    }

    void aBlankInTheBundlePathStopsTheStart()
    {
        // A path without blanks has to return normally; an exception here would fail the test,
        // since the call stands outside the try block.
        AppStartup::CheckBundlePath("/opt/VellumDesktop.app");
        try {
            // The blanks trigger the refusal, while %s and %n would be altered or read as
            // arguments if the path were ever used as a format string.
            AppStartup::CheckBundlePath("/home/a/My %s%n Apps/VellumDesktop.app");
            QFAIL("no exception");
        } catch (const QNException& error) {
            QCOMPARE(QString::fromStdString(error.name()), QStringLiteral("VellumDesktopException"));
            QCOMPARE(error.code(), 0);
            // The path is shown as it is, placeholders and all.
            QVERIFY(error.reason().find("/home/a/My %s%n Apps/VellumDesktop.app") != std::string::npos);
        }
    }

    void commandLineFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file"); // "-" for none
        QTest::newRow("open with a file")
            << QStringList{"vellumDesktop", "-cmd", "open", "-i", "/tmp/VL1/a.vld"} << "/tmp/VL1/a.vld";
        QTest::newRow("option names in any case")
            << QStringList{"vellumDesktop", "-CMD", "open", "-I", "/tmp/x"} << "/tmp/x";
        // An empty string means that the open command was given without a file, which differs from
        // "-", where no open command was found and the result holds no value.
        QTest::newRow("open without a file") << QStringList{"vellumDesktop", "-cmd", "open"} << "";
        QTest::newRow("another command") << QStringList{"vellumDesktop", "-cmd", "add", "-i", "/tmp/x"} << "-";
        QTest::newRow("no command") << QStringList{"vellumDesktop", "-i", "/tmp/x"} << "-";
    }
    void commandLineFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        std::vector<std::string> storage;
        for (const QString& argument : arguments)
            storage.push_back(argument.toStdString());
        // The pointers are taken in a second loop, once storage has stopped growing. Growing the
        // vector moves its strings, and the characters of a short string can live inside the
        // string object, so earlier pointers would dangle.
        std::vector<const char*> argv;
        for (const auto& argument : storage)
            argv.push_back(argument.c_str());
        const auto found = AppStartup::CommandLineFile(static_cast<int>(argv.size()), argv.data());
        if (file == "-")
            QVERIFY(!found);
        else
            QCOMPARE(QString::fromStdString(found.value_or("<none>")), file);
    }

    void firstAndSecondStartOnAnEmptyBundle()
    {
        // With false the fixture leaves the root directory absent, as the next check confirms, so
        // whatever exists later was made by the delegate.
        LibraryFixture library(false);
        QVERIFY(!fs::exists(*VellumUtil::GetDirPath(VellumUtil::RootDir)));
        const auto paths = VellumDBStartup::DefaultPaths();
        {
            // Folders and database files are checked before applicationDidFinishLaunching runs, so
            // the constructor alone must have created them.
            AppDelegate delegate;
            QVERIFY(fs::is_directory(*VellumUtil::GetDirPath(VellumUtil::RootDir)));
            QVERIFY(fs::is_directory(*VellumUtil::GetDirPath(VellumUtil::ContentsDir)));
            for (const auto& file : {paths.library, paths.identity, paths.config})
                QVERIFY(fs::exists(file));
            VellumDB_ContentsDBInfo info(paths.library);
            info.OpenContents_DB();
            QCOMPARE(info.SelectDataFromName("version")->value.value_or(""), std::string("6"));
            // Not world-writable, whatever the umask.
            QVERIFY((fs::status(*VellumUtil::GetDirPath(VellumUtil::RootDir)).permissions() &
                     fs::perms::others_write) == fs::perms::none);

            // The network status monitors look at loopback only.
            VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:1");
            delegate.applicationDidFinishLaunching();
            QVERIFY(delegate.windowController());
            QVERIFY(delegate.windowController()->window()->isVisible());
            // Each entry is a title followed by its index path: [0] is the first root, [0,0] its
            // first child and [1] the second root.
            QCOMPARE(LibraryFixture::outline(*delegate.windowController()->treeController()),
                     QStringList({LibraryFixture::all() + "[0]", LibraryFixture::unlabeled() + "[0,0]",
                                  LibraryFixture::trash() + "[1]"}));
            QVERIFY(!VellumConfigFile().IsDebugMode());
        }
        // A second start on the same library, with the debug marker beside the application folder.
        std::ofstream(library.bundle().substr(0, library.bundle().size() - 4) + ".debug") << "";
        // The marker's name is the bundle path with its last four characters replaced, so
        // /x/VellumDesktop.app gives /x/VellumDesktop.debug. The temporary stream closes at the
        // end of its statement, so the file is on disk before this delegate looks for it.
        AppDelegate again;
        QVERIFY(VellumConfigFile().IsDebugMode());
        VellumDB_Label labels(paths.library);
        labels.OpenContents_DB();
        QCOMPARE(labels.SelectDataByColumn("label_id", "_TRASH_BOX")->name.value_or(""),
                 LibraryFixture::trash().toStdString());
    }

    // The kept text is not always the path used to select: Unlabeled is selected below All
    // contents but kept by its own title alone, while Novels/SF is kept with its parent.
    void theSelectedLabelIsKeptAtQuit_data()
    {
        QTest::addColumn<QString>("select"); // label path; the fixed titles for the fixed nodes
        QTest::addColumn<QString>("kept");
        QTest::newRow("trash box: its name") << LibraryFixture::trash() << LibraryFixture::trash();
        QTest::newRow("a label: its name") << "Novels/SF"
                                           << "Novels/SF";
        QTest::newRow("Unlabeled: its ID, the localized name")
            << LibraryFixture::all() + "/" + LibraryFixture::unlabeled() << LibraryFixture::unlabeled();
        QTest::newRow("All contents: its ID") << LibraryFixture::all() << LibraryFixture::all();
    }
    void theSelectedLabelIsKeptAtQuit()
    {
        QFETCH(QString, select);
        QFETCH(QString, kept);
        LibraryFixture library;
        VellumConfigFile().SetConfigInfo("production_host", "127.0.0.1:1");
        // The labels go into the library before the delegate exists, so that the launch finds
        // them.
        DemoLibrary::addLabel("Novels");
        DemoLibrary::addLabel("Novels/SF");
        // Declared outside the block because the window it is read from goes away with the
        // delegate.
        QString selectedBefore;
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching();
            MyWindowController* window = delegate.windowController();
            // Index path {0} is All contents, so each row starts from the same selection before
            // moving to its own.
            window->labelManager()->SetSelectedIndexPath({0});
            window->labelManager()->SetSelectedIndexPath(
                window->labelManager()->GetIndexPathFromSpecifledLabel(select));
            selectedBefore = window->GetTotalPath(window->treeController()->selectedObjects().front());
            delegate.applicationWillTerminate();
        }
        QCOMPARE(QString::fromStdString(VellumConfigFile().GetConfigInfo("last_label").value_or("")), kept);

        // The next start selects the same label again.
        AppDelegate next;
        next.applicationDidFinishLaunching();
        MyWindowController* window = next.windowController();
        // Compares the full paths taken from both windows rather than the kept text, which for
        // Unlabeled lacks the parent.
        QCOMPARE(window->GetTotalPath(window->treeController()->selectedObjects().front()), selectedBefore);
    }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
