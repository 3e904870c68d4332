// bench_viewer_find [pages] [folder]
// Writes a PDF of 1,000 pages (or `pages`) of text, 60 lines of ten words each, with the word
// "quixotic" once on every 97th page from page 97 on, and finds it with the built-in display's
// search (its own thread, its own poppler document): the time to the first hit and to the end of
// the document. The anchor is `pdftotext FILE - | grep -c quixotic` on the same file in the same
// run. Release build, idle machine.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "bench/viewer/GeneratedPdf.h"
#include "viewer/DocumentTextSearch.h"

namespace {

const char* const kWord = "quixotic";

std::string lineOf(int page, int line)
{
    static const char* const syllables[] = {"ka",  "ren", "to",  "mi", "sal", "ve",
                                            "dor", "lu",  "pen", "ar", "gos", "ti"};
    if (line == 30 && page % 97 == 96)
        return std::string("the reader met a ") + kWord + " knight on this page";
    std::string text;
    unsigned seed = unsigned(page) * 7919u + unsigned(line) * 104729u;
    for (int word = 0; word < 10; ++word) {
        const int length = 2 + int(seed % 3);
        for (int s = 0; s < length; ++s) {
            seed = seed * 1103515245u + 12345u;
            text += syllables[(seed >> 16) % 12];
        }
        text += ' ';
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench_viewer_find-XXXXXX"
                                  : QDir::tempPath() + "/bench_viewer_find-XXXXXX");
    const QString path = folder.filePath("text.pdf");
    QElapsedTimer clock;
    clock.start();
    GeneratedPdf::writeText(path.toStdString(), pages, 60, lineOf);
    const int expected = pages / 97;
    std::printf("wrote %d pages of text (%.1f MB) in %lld ms; \"%s\" stands on %d of them\n", pages,
                QFileInfo(path).size() / 1048576.0, static_cast<long long>(clock.elapsed()), kWord, expected);

    for (int run = 0; run < 3; ++run) {
        DocumentTextSearch search;
        qint64 firstHit = -1;
        int hits = 0;
        bool done = false;
        QObject::connect(&search, &DocumentTextSearch::hitsFound, [&](int, const QList<QRectF>& found) {
            if (firstHit < 0)
                firstHit = clock.elapsed();
            hits += int(found.size());
        });
        QObject::connect(&search, &DocumentTextSearch::finished, [&](bool) { done = true; });
        clock.restart();
        search.start(path, QString::fromLatin1(kWord));
        while (!done && clock.elapsed() < 600000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 whole = clock.elapsed();

        // The anchor: the same file through poppler's command line tools.
        clock.restart();
        QProcess anchor;
        anchor.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("pdftotext \"$1\" - | grep -c \"$2\""),
                                            QStringLiteral("sh"), path, QString::fromLatin1(kWord)});
        anchor.waitForFinished(600000);
        const qint64 anchorMs = clock.elapsed();
        const int anchorCount = QString::fromLatin1(anchor.readAllStandardOutput()).trimmed().toInt();

        std::printf("run %d: first hit %lld ms, whole document %lld ms, %d hits%s; pdftotext | grep -c: %lld ms, %d "
                    "lines; ratio (whole / anchor) %.2f\n",
                    run + 1, static_cast<long long>(firstHit), static_cast<long long>(whole), hits,
                    hits == expected ? "" : " (EXPECTED MORE)", static_cast<long long>(anchorMs), anchorCount,
                    anchorMs > 0 ? double(whole) / double(anchorMs) : 0.0);
    }
    return 0;
}
