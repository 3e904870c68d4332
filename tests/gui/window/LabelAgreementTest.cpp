/*
 * Builds a small library with nested labels and seven contents, then compares two answers to which
 * contents a label path covers. On one side the path is looked up in the label manager and
 * selected, and the label IDs of that selection pick records from the catalog. On the other the
 * vellumctl program runs with the same path and its output is cut down to content IDs. The two ID
 * lists must match in order too, and the library is built anew for each path.
 */
#include <QtTest>
#include <sstream>

#include "window/ContentsCatalog.h"
#include "tests/gui/support/DemoLibrary.h"
#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyWindowController.h"
#include "tests/support/RunProgram.h"
#include "platform/TreeController.h"
#include "tests/gui/window/WindowTests.h"

// vellumctl lists what the window shows for the same label: both take the label IDs of a path
// from the library core, and this checks the whole way from the outline to the listed contents.
class LabelAgreementTest : public QObject {
    Q_OBJECT

private slots:
    void vellumctlListsWhatTheWindowShows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Novel does not take in Novels") << "Novel";
        QTest::newRow("a label and those below it") << "Novels";
        QTest::newRow("a sub-label") << "Novels/SF";
        QTest::newRow("a node without its own row") << "Comics";
        QTest::newRow("unlabeled") << LibraryFixture::all() + "/" + LibraryFixture::unlabeled();
        QTest::newRow("trash box") << LibraryFixture::trash();
        QTest::newRow("all contents") << LibraryFixture::all();
    }
    void vellumctlListsWhatTheWindowShows()
    {
        QFETCH(QString, path);
        LibraryFixture library;
        // Looked up with operator[] below, so a name missing from this list would yield an empty
        // ID instead of failing: add a label here before giving it a content.
        std::map<std::string, std::string> idOf;
        for (const char* name : {"Novels", "Novel", "Novels/SF", "Comics/Manga", "Novels/SF/Old"})
            idOf[name] = DemoLibrary::addLabel(name);
        // Numbers title and date alike, the first content being "Content 1" of 2026-01-01. The
        // date has one digit for the day, so it stays well formed up to nine contents.
        int day = 0;
        const auto add = [&day](std::optional<std::string> label, int recycle = 0) {
            DemoLibrary::Content content;
            content.title = "Content " + std::to_string(++day);
            content.downloadDate = "2026-01-0" + std::to_string(day) + " 00:00:00";
            content.labelId = std::move(label);
            content.recycle = recycle;
            content.thumbnailSize = {};
            DemoLibrary::addContent(content);
        };
        add(idOf["Novel"]);
        add(idOf["Novels"]);
        add(idOf["Novels/SF"]);
        add(idOf["Novels/SF/Old"]);
        add(idOf["Comics/Manga"]);
        add(std::nullopt);
        // The only recycled content, so without it the trash box row would have nothing to show.
        // It keeps the Novels/SF label.
        add(idOf["Novels/SF"], 1);

        MyWindowController window;
        window.labelManager()->SetSelectedIndexPath({0});
        window.labelManager()->SetSelectedIndexPath(window.labelManager()->GetIndexPathFromSpecifledLabel(path));
        const QStringList labelIDs = window.GetCurrentLabelID();
        const auto records = ContentsCatalog::current()->records();
        // The trash box is recognised by its lone ID and goes by the recycled contents instead of
        // by label. Either way the result is positions in these records, not content IDs, hence
        // the lookup below.
        const std::vector<int> positions = labelIDs == QStringList{QStringLiteral("_TRASH_BOX")}
                                               ? ContentsCatalog::recycled(*records)
                                               : ContentsCatalog::forLabels(*records, labelIDs, false);
        QStringList shown;
        for (int position : positions)
            shown << QString::number((*records)[static_cast<std::size_t>(position)].id);
        // Two empty lists would compare equal and prove nothing, so each path above needs at least
        // one content.
        QVERIFY(!shown.isEmpty());

        const ProgramResult listed = RunProgram({BuiltProgram("vellumctl"), "list", "--label", path.toStdString()});
        QCOMPARE(listed.exitCode, 0);
        QStringList listedIds;
        std::istringstream lines(listed.out);
        // The ID is the text before the first tab; a line without a tab is taken whole.
        for (std::string line; std::getline(lines, line);)
            listedIds << QString::fromStdString(line.substr(0, line.find('\t')));
        QCOMPARE(listedIds, shown);
    }
};

// Returns the number of failed tests, so zero means success.
int runLabelAgreementTest(int argc, char** argv)
{
    LabelAgreementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabelAgreementTest.moc"
