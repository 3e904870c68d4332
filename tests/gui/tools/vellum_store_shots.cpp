// vellum_store_shots <output folder>
// Opens the store site list for a content with sales information in the library of
// VELLUM_BUNDLE and saves a picture of it (store-site-list.png). The demo library links its sold
// contents to store entries; the store rows and their icons are added here when missing, with
// one site left without an icon so that it shows the cart.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "tests/gui/support/ScreenshotTools.h"
#include "platform/ResourceImage.h"
#include "library/SalesIconStore.h"
#include "store/StoresitelistWinController.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Sales.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

// Prepares store data for one sold content, then shows the store site list for that content and
// saves a picture of the window. soldContent picks the content and fills in missing store rows,
// links and icons, calling drawIcon for the icons; main passes the returned ID to the list window.
// The additions go straight into the library in use, not into a copy, so they remain after the
// run. Preparation has to come first, because the window is opened on what the database and icon
// folder then hold.
void drawIcon(const std::string& name, QColor colour, const QString& letter)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so without this fill the area outside the rounded square
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The one-pixel inset on each side leaves room for the smoothed edge.
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    // The shape was drawn without a pen, but text is drawn with the pen, so one has to be set
    // again.
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    painter.end();
    image.save(QString::fromStdString(*SalesIconStore::IconPath(name)), "PNG");
}

// The first content with a store link; its stores get rows (and icons) when they have none.
std::int32_t soldContent()
{
    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_ContentsInfo infos(db);
    infos.OpenContents_DB();
    std::vector<VellumDB_contentsinfotable> rows;
    infos.GetAllData(rows);
    VellumDB_ContentsSales links(db);
    links.OpenContents_DB();
    VellumDB_Sales sales(db);
    sales.OpenContents_DB();
    for (const auto& info : rows) {
        const auto linked = links.SelectDataByColumn("id", std::to_string(info.id));
        if (linked.empty())
            continue;
        struct Site {
            const char* title;
            const char* url;
            const char* icon;
            QColor colour;
        };
        const Site sites[] = {
            {"Demo Books", "https://books.example.com/item/20417", "demo-books.png", QColor(0x1e88e5)},
            {"Paper Lantern Store", "paperlantern.example.jp/b/1029", "paper-lantern.png", QColor(0xf4511e)},
            {"Harbour Reads", "http://harbour-reads.example.org/shop?b=77", "", QColor()},
        };
        // The first site takes the ID the content is already linked to and each later one adds
        // 100: a link to 3 gives 3, 103 and 203.
        std::int32_t salesId = linked.front().sales_id;
        for (const Site& site : sites) {
            // A store row that already exists is left alone, along with its link and icon, so a
            // second run adds no duplicates.
            if (!sales.SelectDataByColumn("sales_id", std::to_string(salesId))) {
                VellumDB_salestable row;
                row.sales_id = salesId;
                row.sales_title = site.title;
                row.sales_url = site.url;
                row.icon_name = site.icon;
                row.type = 1;
                sales.InsertData(row);
                // The first ID came from an existing link, so only the further sites need a new
                // one.
                if (salesId != linked.front().sales_id)
                    links.InsertData({info.id, salesId});
                // An empty icon name means no picture is drawn, so that site's default QColor is
                // never used. The others get the first letter of their title, such as D for Demo
                // Books.
                if (*site.icon)
                    drawIcon(site.icon, site.colour, QString::fromLatin1(site.title).left(1));
            }
            // Advances even when the row existed, so each site keeps the same ID from run to run.
            salesId += 100;
        }
        // Stops at the first linked content; the rest of the library is not touched.
        return info.id;
    }
    // Zero stands for "no linked content", and main turns it into an error exit.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_store_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    try {
        const std::int32_t id = soldContent();
        if (id == 0) {
            std::fprintf(stderr, "vellum_store_shots: no content with sales information in the library\n");
            return 1;
        }
        StoresitelistWinController store;
        store.DownloadIcon();
        store.SetPrimaryKey(QString::number(id));
        store.window()->show();
        settle(500);
        const QString path = out.filePath("store-site-list.png");
        const bool saved = store.window()->grab().save(path, "PNG");
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        return saved ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellum_store_shots: %s\n", error.what());
        return 1;
    }
}
