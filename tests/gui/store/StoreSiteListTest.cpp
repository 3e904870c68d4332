/*
 * Tests the store site list: its icon downloads, the fields and rows filled from a content id, and
 * the rules for opening an address. Sites are written to a demo library first, then a
 * StoresitelistWinController reads them and puts a node per site into its tree. Icons come from
 * HTTP servers inside the test that count or stall requests, so the tests can tell a stored icon
 * from a fetched one and look at the list while a download is still running. Clicked addresses go
 * to a replaceable opener that records them.
 */
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "window/BaseNode.h"
#include "platform/ContentsTypeIcon.h"
#include "tests/gui/support/LibraryFixture.h"
#include "platform/ResourceImage.h"
#include "library/SalesIconStore.h"
#include "store/SalesSiteListModel.h"
#include "store/StoreSiteAddress.h"
#include "tests/gui/store/StoreTests.h"
#include "store/StoresitelistWinController.h"
#include "tests/support/TestHttpServer.h"
#include "platform/TreeController.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsSales.h"

namespace {

// Encodes a plain 32 by 32 square in memory. The single colour lets a test recognise the icon by
// one pixel, even after drawing.
QByteArray pngOf(QColor colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A store's icon server on loopback that counts the requests per path.
class IconServer final {
public:
    IconServer()
    {
        m_http.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // The inner block frees the lock before the wait below, so hits() and other
                // requests are not held up by a slow one.
                std::lock_guard lock(m_mutex);
                ++m_hits[request.path];
            }
            // Held until the test lets it go (at most 10 s).
            for (int i = 0; request.path == "/slow/green.png" && m_holding && i < 1000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Matches by ending, so /slow, /stored, /escape and /twin would all deliver a good
            // icon. A count of 0 for one of them therefore means it was never asked for.
            if (request.path.ends_with("green.png")) {
                const QByteArray png = pngOf(Qt::green);
                response.set_content(std::string(png.constData(), png.size()), "image/png");
            } else if (request.path == "/huge.png") {
                // One byte over the limit, the smallest body that has to be refused.
                response.set_content(std::string(SalesIconStore::kMaxIconBytes + 1, 'x'), "image/png");
            } else {
                response.status = 404;
            }
        });
        m_http.start();
    }
    // The flag is atomic because the test's thread writes it while a handler polls it.
    void letGo() { m_holding = false; }
    std::string url(const std::string& path) const { return m_http.baseURL() + path; }
    int hits(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        // An address never requested gets a fresh entry with 0, so callers need no separate check.
        return m_hits[path];
    }

private:
    // The server goes first: no handler runs once the rest is gone.
    std::atomic<bool> m_holding{true};
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    // Members are destroyed in reverse order of declaration, so this one has to stay last.
    TestHttpServer m_http;
};

// filePath only joins the two parts, so "../escape.png" gives a path outside the icon folder.
QString iconFile(const QString& name)
{
    return QDir(QString::fromStdString(SalesIconStore::IconFolder())).filePath(name);
}

// Draws the icon at a fixed size and format, so that it can be compared with cart() pixel by
// pixel.
QImage shown(const TreeNode* node)
{
    return node->nodeIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The placeholder picture, brought to the same size and format as the result of shown(); a
// difference in either would break the comparison.
QImage cart()
{
    return ResourceImage::image(QString::fromLatin1(ContentsTypeIcon::kSalesIcon))
        .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Each row becomes "name | address", in the order of the model.
QStringList rowsOf(const StoresitelistWinController& store)
{
    QStringList rows;
    const SalesSiteListModel* model = store.siteModel();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + " | " + model->index(row, 1).data().toString();
    return rows;
}

void waitForIcons(StoresitelistWinController& store)
{
    // The macro keeps processing events while it polls, so results queued for this thread can
    // arrive. Its 20 s lie above the 10 s for which the server may hold a request.
    QTRY_VERIFY_WITH_TIMEOUT(!store.isDownloadingIcons(), 20000);
}

} // namespace

class StoreSiteListTest : public QObject {
    Q_OBJECT
private slots:
    void missingIconsAreFetchedOnceAndFailuresKeepTheCart()
    {
        LibraryFixture library;
        IconServer server;
        const std::int32_t id = DemoLibrary::addContent({.title = "Sold"});
        // The seven sites become the nodes 0 to 6 in this order, and the checks below pick them by
        // these numbers.
        addSalesSite(id, 10001, "Fetched", "a.example", "green.png", server.url("/slow/green.png"));
        addSalesSite(id, 10002, "Not found", "b.example", "gone.png", server.url("/gone.png"));
        addSalesSite(id, 10003, "Stored", "c.example", "stored.png", server.url("/stored/green.png"));
        addSalesSite(id, 10004, "Too large", "d.example", "huge.png", server.url("/huge.png"));
        // This address would deliver an icon; it is the file name, leading out of the folder, that
        // must stop the request.
        addSalesSite(id, 10005, "Escaping", "e.example", "../escape.png", server.url("/escape/green.png"));
        addSalesSite(id, 10006, "No address", "f.example", "none.png", "");
        // The same icon named twice is fetched for the first row only.
        addSalesSite(id, 10007, "Twin", "g.example", "green.png", server.url("/twin/green.png"));
        QFile stored(iconFile("stored.png"));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        // Blue on disk against green on the server: the colour shown later tells which of the two
        // was used.
        stored.write(pngOf(Qt::blue));
        stored.close();

        {
            StoresitelistWinController store;
            store.DownloadIcon();
            QVERIFY(store.isDownloadingIcons());
            // The list is there at once; an icon that arrives later replaces the cart.
            store.SetPrimaryKey(QString::number(id));
            QCOMPARE(store.treeController()->content().size(), 7u);
            // The server still holds the request for this icon, so the cart is certain to be
            // showing.
            QCOMPARE(shown(store.treeController()->content()[0].get()), cart());
            server.letGo();
            waitForIcons(store);
            const auto& sites = store.treeController()->content();
            // One pixel from the middle is enough, as the test icons have a single colour.
            QCOMPARE(shown(sites[0].get()).pixelColor(16, 16), QColor(Qt::green));
            QCOMPARE(shown(sites[2].get()).pixelColor(16, 16), QColor(Qt::blue));
            // In order: not found, too large, a name outside the folder, and no address.
            for (int failed : {1, 3, 4, 5})
                QCOMPARE(shown(sites[failed].get()), cart());
            // Twin shares the file name green.png with node 0 and gets its icon without a request
            // of its own.
            QCOMPARE(shown(sites[6].get()).pixelColor(16, 16), QColor(Qt::green));
        }
        QCOMPARE(server.hits("/slow/green.png"), 1);
        QCOMPARE(server.hits("/gone.png"), 1);
        QCOMPARE(server.hits("/huge.png"), 1);
        // The file was already in the folder, so its address was never contacted.
        QCOMPARE(server.hits("/stored/green.png"), 0);
        QCOMPARE(server.hits("/escape/green.png"), 0);
        QCOMPARE(server.hits("/twin/green.png"), 0);
        // Nothing but whole icons in the folder, nothing beside it.
        QCOMPARE(QDir(QString::fromStdString(SalesIconStore::IconFolder())).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"green.png", "stored.png"}));
        QVERIFY(!QFileInfo::exists(iconFile("../escape.png")));

        // Opened again: the stored icons are not fetched again, the failed ones are tried again.
        StoresitelistWinController again;
        again.DownloadIcon();
        waitForIcons(again);
        QCOMPARE(server.hits("/slow/green.png"), 1);
        // One try by the first window and one by this one. The failure left no file, so the icon
        // still counts as missing.
        QCOMPARE(server.hits("/gone.png"), 2);
    }

    void closingStopsARunningDownload()
    {
        LibraryFixture library;
        // Declared before the server, so it outlives the server whose handler polls it.
        std::atomic<bool> release{false};
        TestHttpServer stalled;
        stalled.server().Get("/stall.png", [&](const httplib::Request&, httplib::Response& response) {
            // This wait has no time limit of its own; it ends only when the test sets the flag.
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.status = 404;
        });
        stalled.start();
        const std::int32_t id = DemoLibrary::addContent({.title = "Sold"});
        addSalesSite(id, 10001, "Slow store", "slow.example", "slow.png", stalled.baseURL() + "/stall.png");
        QElapsedTimer clock;
        {
            StoresitelistWinController store;
            store.DownloadIcon();
            // Gives the request time to reach the handler, so that the window closes in the middle
            // of a download.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Started as the last step of the block, so the clock measures the destructor of the
            // controller.
            clock.start();
        }
        // The server has not answered yet, so a destructor that waited for the reply would run
        // past this bound.
        QVERIFY2(clock.elapsed() < 5000, "closing the window waited for the store's server");
        // Lets the handler finish before the server is destroyed at the end of the test.
        release = true;
        QVERIFY(!QFileInfo::exists(iconFile("slow.png")));
    }

    void fillingFromAContentId_data()
    {
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<bool>("withSales");
        QTest::newRow("information and sites") << true << true;
        QTest::newRow("sites without an information row") << false << true;
        QTest::newRow("information without sites") << true << false;
    }
    void fillingFromAContentId()
    {
        QFETCH(bool, withInfo);
        QFETCH(bool, withSales);
        LibraryFixture library;
        // A second content with its own site, used at the end to fill the same window again.
        const std::int32_t other = DemoLibrary::addContent({.title = "Other"});
        addSalesSite(other, 10009, "Other store", "other.example", "o.png", "");
        // Used as it is when there is no information row; the sites can still be linked to this
        // number.
        std::int32_t id = 999;
        if (withInfo)
            id = DemoLibrary::addContent({.title = "<b>Tea</b> & Cakes", .author = "Ann", .distributor = "Demo Store"});
        if (withSales) {
            // 10002 goes in before 10001 on purpose: the expected rows follow the order of
            // insertion and not the ids.
            addSalesSite(id, 10002, "Second shop", "https://second.example/tea", "s.png", "");
            addSalesSite(id, 10001, "First shop", "first.example/tea", "f.png", "");
            VellumDB_ContentsSales links(VellumDBStartup::DefaultPaths().library);
            links.OpenContents_DB();
            links.InsertData({id, 10404}); // a link without a store row
        }

        StoresitelistWinController store;
        store.SetPrimaryKey(QString::number(id));
        QCOMPARE(store.primaryKey(), QString::number(id));
        QCOMPARE(store.titleField()->text(), withInfo ? QStringLiteral("<b>Tea</b> & Cakes") : QString());
        // With plain text the tags and the ampersand of the title appear as typed instead of being
        // read as markup.
        QCOMPARE(store.titleField()->textFormat(), Qt::PlainText);
        QCOMPARE(store.authorField()->text(), withInfo ? QStringLiteral("Ann") : QString());
        QCOMPARE(store.distributorField()->text(), withInfo ? QStringLiteral("Demo Store") : QString());
        // A picture is expected exactly when the content has an information row.
        QCOMPARE(store.thumbImageView()->pixmap().isNull(), !withInfo);
        // The link to 10404 has no store row behind it and must not show up as a row here.
        const QStringList expected =
            withSales ? QStringList({"Second shop | https://second.example/tea", "First shop | first.example/tea"})
                      : QStringList();
        QCOMPARE(rowsOf(store), expected);

        // Filled again for another content: nothing of the first stays.
        store.SetPrimaryKey(QString::number(other));
        QCOMPARE(store.titleField()->text(), QStringLiteral("Other"));
        // Comparing the full list also catches rows of the first content that were left behind.
        QCOMPARE(rowsOf(store), QStringList({"Other store | other.example"}));
    }

    void addressRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened"); // empty: not opened
        QTest::newRow("no scheme") << "shop.example.com/book/1"
                                   << "http://shop.example.com/book/1";
        QTest::newRow("host and port") << "localhost:3000/b"
                                       << "http://localhost:3000/b";
        QTest::newRow("spaces around") << "  shop.example.com  "
                                       << "http://shop.example.com";
        QTest::newRow("http") << "http://shop.example.com/b"
                              << "http://shop.example.com/b";
        // The scheme is recognised in any case, but the text is passed on unchanged, capitals
        // included.
        QTest::newRow("http in capitals") << "HTTP://Shop.example.com/"
                                          << "HTTP://Shop.example.com/";
        QTest::newRow("https kept") << "https://shop.example.com/b?x=1"
                                    << "https://shop.example.com/b?x=1";
        QTest::newRow("http later on") << "www.example.com/go?to=http://x.org"
                                       << "http://www.example.com/go?to=http://x.org";
        QTest::newRow("javascript") << "javascript:open('http://x.org')"
                                    << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("mail") << "mailto:shop@example.com"
                              << "";
        QTest::newRow("ftp") << "ftp://files.example.com/"
                             << "";
        QTest::newRow("custom handler") << "vellum-custom://open?id=1"
                                        << "";
        QTest::newRow("empty") << ""
                               << "";
        // A scheme with no host behind it leaves nothing to open.
        QTest::newRow("scheme alone") << "http://"
                                      << "";
    }
    void addressRules()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        const std::optional<QString> address = StoreSiteAddress::browserAddress(stored);
        // A refusal comes back as no value and is turned into an empty string, which is how the
        // table writes "not opened".
        QCOMPARE(address.value_or(QString()), opened);
    }

    void onlyAClickOnTheAddressOpensTheSite()
    {
        LibraryFixture library;
        const std::int32_t id = DemoLibrary::addContent({.title = "Sold"});
        addSalesSite(id, 10001, "Shop", "shop.example.com/tea", "s.png", "");
        addSalesSite(id, 10002, "Trap", "javascript:alert(1)", "t.png", "");
        QStringList opened;
        // The opener belongs to the class and not to one window. This one collects addresses, so
        // that no browser starts during the test.
        StoresitelistWinController::SetURLOpener([&](const QString& address) { opened << address; });
        StoresitelistWinController store;
        store.SetPrimaryKey(QString::number(id));
        store.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(store.window()));
        QTreeView* outline = store.salesinfoOutlineView();
        const auto click = [&](int row, int column) {
            // The cell's rectangle is in viewport coordinates, which is why the click is sent to
            // the viewport.
            const QRect cell = outline->visualRect(store.siteModel()->index(row, column));
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, cell.center());
        };
        click(0, SalesSiteListModel::NameColumn);
        // A click on the name must not open anything.
        QCOMPARE(opened, QStringList());
        click(0, SalesSiteListModel::AddressColumn);
        QCOMPARE(opened, QStringList({"http://shop.example.com/tea"}));
        click(1, SalesSiteListModel::AddressColumn);
        // Still the one address from before: the javascript entry did not reach the opener.
        QCOMPARE(opened.size(), 1);
        // The lambda refers to the local list of addresses, so it is taken out before that list is
        // gone.
        StoresitelistWinController::SetURLOpener(nullptr);

        // The return button ends the modal run with 0.
        QTimer::singleShot(0, &store, [&] { store.clickReturnButton(); });
        // This call blocks until the window is closed, so the click had to be queued before it;
        // placed after, it would never be reached.
        QCOMPARE(store.ShowWindow(), 0);
        QVERIFY(!store.window()->isVisible());
    }
};

int runStoreSiteListTest(int argc, char** argv)
{
    StoreSiteListTest test;
    // The result is the number of failed checks as counted by qExec, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "StoreSiteListTest.moc"
