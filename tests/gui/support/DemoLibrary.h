#pragma once
#include <QColor>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>

// Fills the library of the application folder that VELLUM_BUNDLE names: its databases, labels
// and contents with real files and drawn thumbnails. For tests and screenshots only.
class DemoLibrary final {
public:
    struct Content {
        std::string title = "Untitled";
        std::string author{};
        std::string distributor{};
        std::string downloadDate = "2026-01-01 00:00:00"; // UTC
        std::optional<std::string> labelId{}; // no tag when absent
        std::string fileType = "1";
        QSize thumbnailSize{600, 800}; // empty: no thumbnail file
        QColor cover{0x5c, 0x6b, 0xc0};
        bool withFile = true;
        int recycle = 0;
        int deleteFlag = 0;
        bool sales = false;
        std::string keywords{};
        std::optional<std::string> lastOpened{}; // the download date when absent
    };

    // Creates the application folder with a link to the build's Resources folder and, when
    // asked, the library's databases.
    static void create(const std::string& bundlePath, const std::string& resourcesFrom, bool withDatabases = true);
    // Inserts a label row under the path name; returns its ID.
    static std::string addLabel(const std::string& name, int deleteFlag = 0);
    // Writes the content's files and rows; returns its row ID.
    static std::int32_t addContent(const Content& content);

    // A large library written fast: rows generated in one SQL statement per table inside one
    // transaction. Content i is "Title i" by "Author i%97", downloaded i seconds after
    // 2026-01-01 (the last is the newest), with the label every `labelEvery`-th (from 0), sales
    // information every `salesEvery`-th, and a thumbnail of cover colour i % covers drawn once
    // and shared (without a title).
    struct Generated {
        int count = 0;
        std::optional<std::string> labelId{};
        int labelEvery = 3;
        int salesEvery = 5;
        int covers = 8;
        QSize thumbnailSize{60, 80};
        // One content file each, or one file all contents name.
        bool distinctFiles = true;
    };
    static void addGeneratedContents(const Generated& generated);
    // A picture of the size with a coloured cover and the title.
    static bool drawThumbnail(const std::string& path, QSize size, const QColor& cover, const std::string& title);
};
