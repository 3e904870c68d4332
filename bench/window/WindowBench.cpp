// Opens the library window on a library of N contents (first argument, default 10,000; offscreen
// platform by default) and prints, each beside its anchor from the same run:
//   - first paint: from making the window to its first paint;
//   - UpdateAllView for All contents after the library changed (a content's last-opened time);
//   - label switch: to a label holding a third of the contents and back to All contents (the slower);
//   - resident memory growth of the window (after the thumbnails on screen filled in);
//   - search: each keystroke of a search typed into the search field, to the view repainted
//     (grid and list; the first keystroke folds the library's texts once, reported apart);
//   - sorting: a click's order for each sortable column, both ways, to the list repainted;
//   - scrolling: the grid's frames (wall and GUI-thread CPU time) while it jumps from end to end
//     and steps, with thumbnails arriving meanwhile.
// The anchor is a bare QTableView over a QStandardItemModel of the same rows, run in a child process
// (so that the two memory figures do not mix): first paint reads the rows and fills the model,
// UpdateAllView reads them again and refills it, a label switch refills it from the rows in memory.
// Targets: first paint < 1 s, UpdateAllView < 200 ms, label switch < 100 ms, memory growth
// < 100 MB at 10,000 and < 300 MB at 100,000, a keystroke < 50 ms, a sort < 150 ms at 100,000, a frame < 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unordered_map>
#include <ctime>
#include <unistd.h>

#include "window/ContentsArrangement.h"
#include "window/ContentsSearchField.h"
#include "tests/gui/support/DemoLibrary.h"
#include "window/MyTableViewController.h"
#include "window/FileItemModel.h"
#include "window/LabelManager.h"
#include "tests/gui/support/LibraryFixture.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyWindowController.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"

namespace {

constexpr const char* kLabelName = "Novels";

// Notes when a widget has been painted.
class PaintWatcher final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(object, event);
    }
};

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

qint64 untilPainted(QApplication& app, QWidget* widget, const std::function<void()>& show)
{
    PaintWatcher watcher;
    widget->installEventFilter(&watcher);
    QElapsedTimer timer;
    timer.start();
    show();
    while (!watcher.painted && timer.elapsed() < 60000)
        app.processEvents(QEventLoop::AllEvents, 10);
    widget->removeEventFilter(&watcher);
    return timer.elapsed();
}

void makeLibrary(int count)
{
    DemoLibrary::Generated generated;
    generated.count = count;
    generated.labelId = DemoLibrary::addLabel(kLabelName);
    DemoLibrary::addGeneratedContents(generated);
}

// The library changes as when a content is opened: its last-opened time.
void touchLibrary()
{
    VellumDB_ContentsInfo infos(VellumDBStartup::DefaultPaths().library);
    infos.OpenContents_DB();
    std::vector<VellumDB_contentsinfotable> rows;
    infos.GetAllData(rows);
    if (rows.empty())
        return;
    rows.front().last_access_date = VellumDB::CurrentUTCTime();
    infos.UpdateData(rows.front());
}

struct Figures {
    qint64 firstPaint = -1;
    qint64 updateAll = -1;
    qint64 labelSwitch = -1;
    double memory = -1;
};

// The anchor: a bare table over a QStandardItemModel of the same rows.
Figures runAnchor(QApplication& app)
{
    struct Row {
        VellumDB_contentsinfotable info;
        std::string tag;
    };
    std::vector<Row> rows;
    std::string novels;
    const auto read = [&] {
        const std::string db = VellumDBStartup::DefaultPaths().library;
        VellumDB_ContentsInfo infos(db);
        infos.OpenContents_DB();
        VellumDB_ContentsTag tags(db);
        tags.OpenContents_DB();
        std::unordered_map<std::int32_t, std::string> tagOf;
        for (const auto& tag : tags.GetAllData())
            tagOf.emplace(tag.id, tag.label_id.value_or(""));
        std::vector<VellumDB_contentsinfotable> list;
        infos.GetALlDataWithOrderColmn(list, "download_date", true);
        rows.clear();
        rows.reserve(list.size());
        for (auto& info : list) {
            const auto found = tagOf.find(info.id);
            rows.push_back({std::move(info), found == tagOf.end() ? std::string() : found->second});
        }
        for (const auto& [id, tag] : tagOf)
            if (!tag.empty() && tag != "_TRASH_BOX")
                novels = tag;
    };
    QStandardItemModel model;
    const auto fill = [&](const std::string* onlyTag) {
        model.clear();
        model.setColumnCount(7);
        for (const Row& row : rows) {
            if (onlyTag && row.tag != *onlyTag)
                continue;
            QList<QStandardItem*> items;
            items << new QStandardItem << new QStandardItem;
            for (const auto& text : {row.info.title, row.info.author, row.info.distributor_name, row.info.download_date,
                                     row.info.last_access_date})
                items << new QStandardItem(QString::fromStdString(text.value_or("")));
            model.appendRow(items);
        }
    };

    Figures figures;
    const double before = residentMegabytes();
    QTableView table;
    table.resize(1000, 700);
    table.verticalHeader()->hide();
    figures.firstPaint = untilPainted(app, table.viewport(), [&] {
        read();
        fill(nullptr);
        table.setModel(&model);
        table.show();
    });

    QElapsedTimer timer;
    timer.start();
    read();
    fill(nullptr);
    table.repaint();
    figures.updateAll = timer.elapsed();

    timer.restart();
    fill(&novels);
    table.repaint();
    const qint64 toLabel = timer.elapsed();
    timer.restart();
    fill(nullptr);
    table.repaint();
    figures.labelSwitch = std::max(toLabel, timer.elapsed());
    app.processEvents();
    figures.memory = residentMegabytes() - before;
    return figures;
}

void measureSearch(MyWindowController& window, const char* view);
void measureSorting(MyWindowController& window);
void measureScrolling(MyWindowController& window);

Figures runWindow(QApplication& app)
{
    Figures figures;
    const double before = residentMegabytes();
    std::unique_ptr<MyWindowController> window;
    QElapsedTimer firstPaint;
    firstPaint.start();
    window = std::make_unique<MyWindowController>();
    untilPainted(app, window->window(), [&] { window->showWindow(); });
    figures.firstPaint = firstPaint.elapsed();

    // All contents, after the library changed.
    window->labelManager()->SetSelectedIndexPath({0});
    touchLibrary();
    QElapsedTimer timer;
    timer.start();
    window->UpdateAllView();
    window->window()->repaint();
    figures.updateAll = timer.elapsed();

    // To the label and back; the library did not change.
    const LabelManager::IndexPath label =
        window->labelManager()->GetIndexPathFromSpecifledLabel(QString::fromLatin1(kLabelName));
    timer.restart();
    window->labelManager()->SetSelectedIndexPath(label);
    window->UpdateAllView();
    window->window()->repaint();
    const qint64 toLabel = timer.elapsed();
    timer.restart();
    window->labelManager()->SetSelectedIndexPath({0});
    window->UpdateAllView();
    window->window()->repaint();
    figures.labelSwitch = std::max(toLabel, timer.elapsed());

    // The thumbnails on screen fill in afterwards, composed on worker threads.
    timer.restart();
    const auto* model =
        qobject_cast<const FileItemModel*>(window->imageBrowserViewController()->getThumbView()->model());
    while (model && !model->thumbnailsSettled() && timer.elapsed() < 60000)
        app.processEvents(QEventLoop::AllEvents, 5);
    std::printf("thumbnails on screen %lld ms after the label switch\n", static_cast<long long>(timer.elapsed()));
    figures.memory = residentMegabytes() - before;

    measureSearch(*window, "grid");
    window->selectListTabAction();
    measureSearch(*window, "list");
    window->selectThumbTabAction();
    measureSorting(*window);
    measureScrolling(*window);
    return figures;
}

// Types the text into the search field key by key; returns the slowest keystroke after the first
// (which also folds the library's texts) and prints both.
void measureSearch(MyWindowController& window, const char* view)
{
    const QString typed = QStringLiteral("title 12");
    ContentsSearchField* field = window.searchField();
    field->clear();
    qint64 first = -1;
    qint64 slowest = 0;
    qint64 total = 0;
    for (int i = 1; i <= typed.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        field->setText(typed.left(i));
        window.window()->repaint();
        const qint64 elapsed = timer.elapsed();
        if (first < 0)
            first = elapsed;
        else {
            slowest = std::max(slowest, elapsed);
            total += elapsed;
        }
    }
    QElapsedTimer timer;
    timer.start();
    field->clear();
    window.window()->repaint();
    const qint64 cleared = timer.elapsed();
    std::printf("search in the %-4s first keystroke %5lld ms, then slowest %5lld ms, mean %6.1f ms, cleared %5lld ms "
                "(target < 50 ms)\n",
                view, static_cast<long long>(first), static_cast<long long>(slowest),
                static_cast<double>(total) / static_cast<double>(typed.size() - 1), static_cast<long long>(cleared));
}

void measureSorting(MyWindowController& window)
{
    using Field = ContentsSortOrder::Field;
    window.selectListTabAction();
    for (const Field field : {Field::Title, Field::Author, Field::Distributor, Field::Downloaded, Field::LastOpened}) {
        for (const bool descending : {false, true}) {
            QElapsedTimer timer;
            timer.start();
            window.arrangement()->setSortOrder({field, descending});
            window.window()->repaint();
            std::printf("sort by %-11s %-10s %5lld ms (target < 150 ms)\n", ContentsSortOrder::name(field).c_str(),
                        descending ? "descending" : "ascending", static_cast<long long>(timer.elapsed()));
        }
    }
    window.arrangement()->setSortOrder({});
    window.selectThumbTabAction();
}

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Frames of the grid while it jumps across the whole library, then steps through its middle; after
// each move the thumbnails arriving meanwhile are drawn as they come, for 30 ms.
void measureScrolling(MyWindowController& window)
{
    QListView* grid = window.imageBrowserViewController()->getThumbView();
    QScrollBar* bar = grid->verticalScrollBar();
    std::vector<int> positions;
    for (int i = 0; i <= 20; ++i)
        positions.push_back(static_cast<int>(static_cast<qint64>(bar->maximum()) * ((i * 13) % 21) / 20));
    for (int i = 0; i < 20; ++i)
        positions.push_back(bar->maximum() / 2 + i * bar->singleStep() * 3);
    std::vector<double> wall;
    std::vector<double> cpu;
    const auto paint = [&] {
        QElapsedTimer timer;
        const double startCpu = threadCpuMs();
        timer.start();
        grid->viewport()->repaint();
        wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - startCpu);
    };
    for (const int position : positions) {
        bar->setValue(position);
        paint();
        QElapsedTimer filling;
        filling.start();
        while (filling.elapsed() < 30) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            paint();
        }
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const auto percentile = [](const std::vector<double>& times, int p) { return times[times.size() * p / 100]; };
    std::printf("scrolling: %zu frames, wall median %.2f ms, 95th percentile %.2f ms, slowest %.2f ms; "
                "GUI-thread CPU 95th percentile %.2f ms, slowest %.2f ms (target < 16 ms)\n",
                wall.size(), percentile(wall, 50), percentile(wall, 95), wall.back(), percentile(cpu, 95), cpu.back());
}

void printPair(const char* what, double figure, double anchor, const char* unit, const char* target)
{
    std::printf("%-34s %9.1f %s   anchor %9.1f %s   ratio %5.2f   (target %s)\n", what, figure, unit, anchor, unit,
                anchor > 0 ? figure / anchor : 0.0, target);
}

} // namespace

int main(int argc, char** argv)
{
    // The library is made with the build's resources (strings, images).
    ::setenv("VELLUM_BINARY_DIR", VELLUM_BENCH_BINARY_DIR, 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const bool anchorOnly = argc > 1 && std::string(argv[1]) == "--anchor";
    if (anchorOnly) {
        // The child: the library of the parent (its environment names it).
        const Figures anchor = runAnchor(app);
        std::printf("anchor %lld %lld %lld %.1f\n", static_cast<long long>(anchor.firstPaint),
                    static_cast<long long>(anchor.updateAll), static_cast<long long>(anchor.labelSwitch),
                    anchor.memory);
        return 0;
    }
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    LibraryFixture library;
    QElapsedTimer fill;
    fill.start();
    makeLibrary(count);
    std::printf("library of %d contents made in %lld ms\n", count, static_cast<long long>(fill.elapsed()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--anchor")});
    child.waitForFinished(600000);
    const QString answer = QString::fromLocal8Bit(child.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("anchor (\\d+) (\\d+) (\\d+) ([\\d.]+)")).match(answer);
    Figures anchor;
    if (match.hasMatch())
        anchor = {match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong(),
                  match.captured(4).toDouble()};
    else
        std::fprintf(stderr, "the anchor gave no figures: %s\n", qPrintable(answer));

    const Figures window = runWindow(app);
    std::printf("window on %d contents\n", count);
    printPair("first paint", window.firstPaint, anchor.firstPaint, "ms", "< 1000 ms");
    printPair("UpdateAllView (All contents)", window.updateAll, anchor.updateAll, "ms", "< 200 ms");
    printPair("label switch", window.labelSwitch, anchor.labelSwitch, "ms", "< 100 ms");
    printPair("resident memory growth", window.memory, anchor.memory, "MB", count > 10000 ? "< 300 MB" : "< 100 MB");
    return 0;
}
