// vellum_demo_library <application folder> <Resources folder to link>
// Makes a small library with labels and contents for screenshots.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/gui/support/DemoLibrary.h"
#include "common/VellumConfigFile.h"

// Builds a demo library in one pass: it prepares the folder, creates the labels, then turns a
// fixed table of items into contents one by one through DemoLibrary. The label IDs returned by
// addLabel feed the table, so the labels have to exist before the table is built. It exits with 2
// on wrong usage, 1 when a step throws a standard exception, and 0 otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vellum_demo_library <application folder> <Resources folder>\n");
        return 2;
    }
    // Set before the first library call, replacing any inherited value, so that code reading the
    // variable sees the folder given on the command line.
    setenv("VELLUM_BUNDLE", argv[1], 1);
    try {
        DemoLibrary::create(argv[1], argv[2]);
        const std::string novels = DemoLibrary::addLabel("Novels");
        const std::string sf = DemoLibrary::addLabel("Novels/SF");
        DemoLibrary::addLabel("Novels/Mystery");
        const std::string comics = DemoLibrary::addLabel("Comics");
        DemoLibrary::addLabel("Travel");
        struct Item {
            const char* title;
            const char* author;
            const char* date;
            std::optional<std::string> label;
            const char* type;
            QSize size;
            QColor cover;
            bool sales;
        };
        // vellum_download_shots finds four of these contents by exact title, and
        // vellum_store_shots needs a content with sales information, so renaming items or clearing
        // the sales flags here affects those tools. Items with std::nullopt belong to no label.
        const Item items[] = {
            {"The Quiet Harbour", "M. Ito", "2026-03-02 09:00:00", novels, "1", {600, 800}, QColor(0x3949ab), true},
            {"Orbital Gardens", "K. Sato", "2026-03-01 09:00:00", sf, "2", {600, 800}, QColor(0x00897b), false},
            {"Night Train Notes", "A. Brown", "2026-02-20 09:00:00", novels, "1", {560, 800}, QColor(0x6d4c41), false},
            {"Pocket Atlas", "R. Green", "2026-02-10 09:00:00", std::nullopt, "1", {800, 600}, QColor(0xf4511e), true},
            {"Robots & Rain", "T. Mori", "2026-02-01 09:00:00", comics, "3", {600, 800}, QColor(0x8e24aa), false},
            {"Field Guide to Clouds",
             "L. White",
             "2026-01-15 09:00:00",
             std::nullopt,
             "2",
             {600, 600},
             QColor(0x039be5),
             false},
        };
        for (const Item& item : items) {
            DemoLibrary::Content content;
            content.title = item.title;
            content.author = item.author;
            content.distributor = "Demo Store";
            content.downloadDate = item.date;
            content.labelId = item.label;
            content.fileType = item.type;
            content.thumbnailSize = item.size;
            content.cover = item.cover;
            content.sales = item.sales;
            DemoLibrary::addContent(content);
        }
        // vellum_window_shots takes its first picture before it selects a label itself.
        VellumConfigFile().SetConfigInfo("last_label", "Novels");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellum_demo_library: %s\n", error.what());
        return 1;
    }
    return 0;
}
