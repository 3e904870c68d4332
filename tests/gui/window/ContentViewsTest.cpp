/*
 * Checks the parts behind the grid and the list without opening the library window: how thumbnails
 * are scaled and overlaid, which contents a set of label ids yields, and what the file item model
 * and the drag data carry. Tests that need a database start from ViewLibrary, add contents with
 * chosen dates and flags, and mostly call the static getters of the two view controllers directly.
 * The expected titles are compared in order, so the download dates decide the results as much as
 * the flags do. Thumbnails are composed in the background, so the model's test waits for them
 * before it counts signals.
 */
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QtTest>
#include <fstream>

#include "window/ContentsDragData.h"
#include "library/ContentsReader.h"
#include "window/FileItemModel.h"
#include "platform/ImageUtil.h"
#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/support/PostedEvents.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "tests/support/ScopedTempDir.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "common/VellumUtilPath.h"
#include "tests/gui/window/WindowTests.h"

namespace {

QStringList gridTitles(const std::vector<FileItem>& items)
{
    QStringList titles;
    for (const FileItem& item : items)
        titles << item.titleName;
    return titles;
}

QStringList listTitles(const std::vector<QVariantMap>& rows)
{
    QStringList titles;
    for (const QVariantMap& row : rows)
        titles << row.value("title").toString();
    return titles;
}

// The format is given outright, so the file is a PNG whatever its name; PNG is lossless, which
// lets the tests compare exact colours. False means the file was not written, so callers check it.
bool writeSolid(const QString& path, QSize size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// The library of the view tests: a label Novels with a sub-label SF, and Comics.
struct ViewLibrary {
    // Comes first because the labels below are added while the members initialise, in declaration
    // order.
    LibraryFixture library;
    std::string novels = DemoLibrary::addLabel("Novels");
    // The slash puts SF below Novels, which the previous initialiser has already added.
    std::string sf = DemoLibrary::addLabel("Novels/SF");
    std::string comics = DemoLibrary::addLabel("Comics");

    // Title, date and label overwrite whatever extra holds for them; extra is for the rarer
    // fields. Without a label value the content is unlabeled.
    std::int32_t add(const std::string& title, const std::string& date, std::optional<std::string> label,
                     DemoLibrary::Content extra = {})
    {
        extra.title = title;
        extra.downloadDate = date;
        extra.labelId = std::move(label);
        return DemoLibrary::addContent(extra);
    }
};

} // namespace

class ContentViewsTest : public QObject {
    Q_OBJECT
private slots:
    void thumbnailsFitTheLongerSideTo192_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("shown");
        // The longer side sets the factor: 192 / 800 = 0.24, and 600 x 0.24 = 144.
        QTest::newRow("portrait") << QSize(600, 800) << QSize(144, 192);
        QTest::newRow("landscape") << QSize(800, 600) << QSize(192, 144);
        QTest::newRow("square") << QSize(300, 300) << QSize(192, 192);
        QTest::newRow("small images grow") << QSize(30, 40) << QSize(144, 192);
        QTest::newRow("sizes are truncated") << QSize(100, 300) << QSize(64, 192);
    }
    void thumbnailsFitTheLongerSideTo192()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, shown);
        ScopedTempDir dir;
        const QString path = QString::fromStdString(dir.file("thumb.png"));
        QVERIFY(writeSolid(path, source, Qt::green));
        QCOMPARE(ImageUtil::PlaceIconOverThumb(path, std::nullopt, std::nullopt).size(), shown);
        // ScaleImage takes the size as given and does not keep the proportions: 10 by 20 comes out
        // for the square source too.
        QCOMPARE(ImageUtil::ScaleImage(path, 10, 20).size(), QSize(10, 20));
    }

    void iconsAreLaidOverTheLowerCornersAtTwiceTheirSize()
    {
        ScopedTempDir dir;
        const QString thumb = QString::fromStdString(dir.file("thumb.png"));
        const QString cart = QString::fromStdString(dir.file("cart.png"));
        const QString type = QString::fromStdString(dir.file("type.png"));
        QVERIFY(writeSolid(thumb, QSize(600, 800), Qt::white));
        QVERIFY(writeSolid(cart, QSize(8, 8), Qt::red));
        QVERIFY(writeSolid(type, QSize(10, 6), Qt::blue));
        const QImage image = ImageUtil::PlaceIconOverThumb(thumb, cart, type);
        QCOMPARE(image.size(), QSize(144, 192));
        // Cart 16 x 16 at the lower left, type icon 20 x 12 at the lower right.
        QCOMPARE(QColor(image.pixel(0, 191)), QColor(Qt::red));
        // Top right corner of the cart, which covers x 0 to 15 and y 176 to 191; the white pixel
        // at x 16 is the first beyond it.
        QCOMPARE(QColor(image.pixel(15, 176)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(16, 191)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(143, 191)), QColor(Qt::blue));
        // Top left corner of the type icon: 144 - 20 = 124 and 192 - 12 = 180. One pixel further
        // left or up is white again.
        QCOMPARE(QColor(image.pixel(124, 180)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(123, 191)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(124, 179)), QColor(Qt::white));

        // A missing icon is left out; a thumbnail that is no image gives none.
        const QImage plain = ImageUtil::PlaceIconOverThumb(thumb, dir.file("none.png").c_str(), std::nullopt);
        QCOMPARE(QColor(plain.pixel(0, 191)), QColor(Qt::white));
        QFile garbage(QString::fromStdString(dir.file("garbage.png")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a picture at all");
        garbage.close();
        // Good icons do not rescue an unreadable thumbnail: the result is a null image, not icons
        // on nothing.
        QVERIFY(ImageUtil::PlaceIconOverThumb(garbage.fileName(), cart, type).isNull());
    }

    void whichContentsEachLabelShows()
    {
        ViewLibrary lib;
        lib.add("Old novel", "2026-01-01 10:00:00", lib.novels);
        lib.add("New novel", "2026-03-01 10:00:00", lib.novels);
        lib.add("SF story", "2026-02-01 10:00:00", lib.sf);
        lib.add("Loose", "2026-02-15 10:00:00", std::nullopt);
        lib.add("Trashed", "2026-04-01 10:00:00", "_TRASH_BOX", {.recycle = 1});
        // Recycled but still under its Comics label, unlike Trashed, which has the trash box as
        // its label. The two views part over this difference.
        lib.add("Recycled comic", "2026-04-02 10:00:00", lib.comics, {.recycle = 1});
        lib.add("Deleted", "2026-04-03 10:00:00", lib.comics, {.deleteFlag = 1});
        lib.add("No file", "2026-04-04 10:00:00", lib.comics, {.withFile = false});
        const QString novels = QString::fromStdString(lib.novels), sf = QString::fromStdString(lib.sf),
                      comics = QString::fromStdString(lib.comics);

        using Grid = MyImageBrowserViewController;
        using List = MyTableViewController;
        // Newest download first; a label's ID list covers its sub-labels in the given order.
        QCOMPARE(gridTitles(Grid::getContentsAndThumb({novels, sf})),
                 QStringList({"New novel", "Old novel", "SF story"}));
        // All contents is sorted by date alone, so SF story (February) comes before Old novel
        // (January). With novels and sf given as ids, label order came first and put it last.
        QCOMPARE(gridTitles(Grid::getContentsAndThumb({LibraryFixture::all()})),
                 QStringList({"New novel", "Loose", "SF story", "Old novel"}));
        QCOMPARE(gridTitles(Grid::getContentsAndThumb({LibraryFixture::unlabeled()})), QStringList({"Loose"}));
        // The grid leaves recycled contents to the trash box; the list still shows them.
        QCOMPARE(gridTitles(Grid::getContentsAndThumb({comics})), QStringList());
        QCOMPARE(listTitles(List::getContentsInfo({comics})), QStringList({"Recycled comic"}));
        // The grid's trash box goes by the recycle mark, whatever the label, and so holds both.
        QCOMPARE(gridTitles(Grid::getTrashBoxContentsAndThumb()), QStringList({"Recycled comic", "Trashed"}));
        // The list goes by the label id, so the recycled comic stays under Comics and is missing
        // here.
        QCOMPARE(listTitles(List::getContentsInfo({"_TRASH_BOX"})), QStringList({"Trashed"}));
        QCOMPARE(listTitles(List::getContentsInfo({LibraryFixture::all()})),
                 QStringList({"Recycled comic", "New novel", "Loose", "SF story", "Old novel"}));
    }

    void rowsCarryTheListColumnsAndThumbnailsTheOverlays()
    {
        ViewLibrary lib;
        const std::int32_t id = lib.add("Sold", "2026-05-06 07:08:09", std::nullopt,
                                        {.author = "Ann", .distributor = "Shop", .fileType = "2", .sales = true});
        // The empty size leaves this content without a thumbnail file, and its file type gives no
        // contents icon.
        lib.add("Plain", "2026-05-01 00:00:00", std::nullopt, {.fileType = "7", .thumbnailSize = QSize()});
        const auto rows = MyTableViewController::getContentsInfo({LibraryFixture::unlabeled()});
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0].value("primaryid").toString(), QString::number(id));
        QCOMPARE(rows[0].value("author").toString(), QStringLiteral("Ann"));
        QCOMPARE(rows[0].value("distributor").toString(), QStringLiteral("Shop"));
        QVERIFY(rows[0].value("downloaddate").toString().startsWith("2026-05-0"));
        QVERIFY(!rows[0].value("salesicon").value<QImage>().isNull());
        QVERIFY(!rows[0].value("contentsicon").value<QImage>().isNull());
        QVERIFY(rows[1].value("salesicon").value<QImage>().isNull());
        QVERIFY(rows[1].value("contentsicon").value<QImage>().isNull());

        const auto items = MyImageBrowserViewController::getContentsAndThumb({LibraryFixture::unlabeled()});
        QCOMPARE(items.size(), 2u);
        QCOMPARE(items[0].thumbnailImage().size(), QSize(144, 192));
        QVERIFY(items[1].thumbnailImage().isNull()); // no thumbnail file: an item without image
        QVERIFY(QFileInfo::exists(items[1].pdfPath));

        // The grid asks for thumbnails without waiting for them; each arrives once composed, and
        // a new set of items drops what was still on its way.
        FileItemModel model;
        // Has to exist before data() is called, or the arrivals could go uncounted.
        QSignalSpy arrived(&model, &QAbstractItemModel::dataChanged);
        model.setItems(items);
        QVERIFY(model.data(model.index(0), Qt::DecorationRole).isNull());
        model.data(model.index(1), Qt::DecorationRole);
        QTRY_VERIFY(model.thumbnailsSettled());
        // Two signals for two requests: the item without a thumbnail file reports back as well,
        // though its decoration stays null.
        QCOMPARE(arrived.size(), 2);
        const QIcon icon = model.data(model.index(0), Qt::DecorationRole).value<QIcon>();
        QCOMPARE(icon.availableSizes().value(0), QSize(144, 192));
        QVERIFY(model.data(model.index(1), Qt::DecorationRole).isNull());
        model.data(model.index(0), Qt::DecorationRole);
        QCOMPARE(arrived.size(), 2); // kept, not composed again
        model.setItems(items);
        model.data(model.index(0), Qt::DecorationRole);
        // Replaces the items before the request just made can deliver its result, as no events run
        // in between.
        model.setItems({});
        // Waiting for the work and then for the posted events gives a late result every chance to
        // arrive. Without both, an unchanged count would prove nothing.
        model.waitForComposing();
        QVERIFY(postedEventsProcessed()); // the dropped thumbnail has come back
        QCOMPARE(arrived.size(), 2);
    }

    // A downloaded database may name any file: a name that leads out of the contents folder is
    // never shown or opened, even when such a file exists.
    void aFileNameLeadingOutOfTheContentsFolderNamesNoFile()
    {
        ViewLibrary lib;
        lib.add("Inside", "2026-05-01 00:00:00", std::nullopt);
        const std::int32_t escaping = lib.add("Escaping", "2026-05-02 00:00:00", std::nullopt);
        VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
        contents.OpenContents_DB();
        auto row = *contents.SelectDataFromID(escaping);
        const std::string folder = *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
        // The file exists where the name leads, so leaving the content out must come from the
        // name, not from a missing file.
        std::ofstream(folder + "/../outside.pdf") << "%PDF-1.4 not the library's";
        row.file_name = "../outside.pdf";
        contents.UpdateData(row);

        QCOMPARE(ContentsReader::contentsFilePath(std::string("../outside.pdf")), std::string());
        const auto items = MyImageBrowserViewController::getContentsAndThumb({LibraryFixture::unlabeled()});
        QCOMPARE(items.size(), 1u);
        QCOMPARE(items[0].titleName, QStringLiteral("Inside"));
        const auto rows = MyTableViewController::getContentsInfo({LibraryFixture::unlabeled()});
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows[0].value("title").toString(), QStringLiteral("Inside"));
    }

    void salesInformationInTheGridSelection()
    {
        ViewLibrary lib;
        lib.add("First", "2026-03-01 00:00:00", std::nullopt);
        const std::int32_t sold = lib.add("Second", "2026-02-01 00:00:00", std::nullopt, {.sales = true});
        lib.add("Third", "2026-01-01 00:00:00", std::nullopt);
        MyImageBrowserViewController grid;
        QStringList answers;
        connect(&grid, &MyImageBrowserViewController::salesInfoInSelection, this,
                [&](const QString& id) { answers << id; });
        grid.updateThumbView({LibraryFixture::unlabeled()});
        QCOMPARE(grid.FileItems().size(), 3u);
        QCOMPARE(grid.getThumbView()->selectionModel()->selectedIndexes().size(), 1); // the first item
        QCOMPARE(grid.haveSalesInfoInSelection(), QString());
        auto* selection = grid.getThumbView()->selectionModel();
        const QAbstractItemModel* model = grid.getThumbView()->model();
        // Select adds to the selection. First and Third have no sales information, so the answer
        // stays empty until row 1 joins them.
        selection->select(model->index(2, 0), QItemSelectionModel::Select);
        QCOMPARE(grid.haveSalesInfoInSelection(), QString());
        selection->select(model->index(1, 0), QItemSelectionModel::Select);
        QCOMPARE(grid.haveSalesInfoInSelection(), QString::number(sold));
        QCOMPARE(answers.last(), QString::number(sold));
    }

    void dragDataListsTheIdsInIndexOrder()
    {
        FileItemModel model;
        std::vector<FileItem> items(4);
        for (int i = 0; i < 4; ++i)
            items[i].primarykey_id = 10 + i;
        model.setItems(items);
        // Rows 3, 0, 2 and 0 again become 10, 12, 13: sorted by row, the repeat dropped, and 11
        // left out as it was not dragged. mimeData hands over ownership, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(
            model.mimeData({model.index(3), model.index(0), model.index(2), model.index(0)}));
        QCOMPARE(ContentsDragData::ids(data.get()), QStringList({"10", "12", "13"}));
        QVERIFY(data->text().contains("<plist"));

        QMimeData hostile;
        // The id is an entity declared inside the document; expanding it would give "boom".
        hostile.setData("text/plain",
                        "<!DOCTYPE x [<!ENTITY e \"boom\">]><plist><array><string>&e;</string></array></plist>");
        QVERIFY(!ContentsDragData::ids(&hostile).contains("boom"));
        QMimeData other;
        // Text that is no property list gives no ids, so text dragged from elsewhere names no
        // content.
        other.setText("just text");
        QCOMPARE(ContentsDragData::ids(&other), QStringList());
    }
};

// Like the browsing tests, needs a QApplication made by the caller and returns zero when no test
// failed.
int runContentViewsTest(int argc, char** argv)
{
    ContentViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContentViewsTest.moc"
