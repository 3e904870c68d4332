/*
 * Shows library contents as a grid of thumbnails and opens the one double-clicked. The label and
 * trash box methods hand refill a function that picks positions in a snapshot of the records;
 * showMatching narrows the stored positions through the arrangement, if there is one, and fill
 * gives them to the model. A position is an index into one particular snapshot, so m_records and
 * m_labelPositions belong together and must not be mixed with those of another snapshot. Selection
 * changes and refills both end in the same two signals, which keep listeners in step with the
 * grid.
 */
#include "window/MyImageBrowserViewController.h"

#include <QItemSelectionModel>
#include <QListView>

#include "download/ContentViewDownloads.h"
#include "window/ContentsArrangement.h"
#include "download/ContentsEntity.h"
#include "window/ContentsCatalog.h"
#include "window/FileItemModel.h"
#include "platform/ImageUtil.h"
#include "window/LabelNames.h"
#include "window/RefillWhenShown.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "common/VellumUtilPath.h"
#include "ui_ImageBrowserView.h"

namespace {

// A folder at the path does not count as the content's file.
bool isContentFile(const std::string& path)
{
    return QNUtil::fileExists(path) && !QNUtil::isDirectory(path);
}

QString contentsFolder()
{
    return QString::fromStdString(VellumUtil::GetDirPath(VellumUtil::ContentsDir).value_or("")) + '/';
}

// Keeps the order of the positions. Each must be a valid index into this very snapshot, as none is
// checked here.
std::vector<FileItem> makeItems(const ContentsSnapshot& snapshot, const std::vector<int>& positions)
{
    const QString folder = contentsFolder();
    std::vector<FileItem> items;
    items.reserve(positions.size());
    for (int position : positions)
        items.push_back(FileItemModel::makeItem(snapshot, snapshot[static_cast<std::size_t>(position)], folder));
    return items;
}

} // namespace

MyImageBrowserViewController::MyImageBrowserViewController(QObject* parent)
    : ContentsViewController(new QWidget, parent),
      m_ui(std::make_unique<Ui::ImageBrowserView>()),
      m_model(new FileItemModel(this))
{
    m_ui->setupUi(m_view);
    m_ui->ThumbView->setModel(m_model);
    // Every cell has the same size: laying out a large grid asks the model for one size only.
    m_ui->ThumbView->setUniformItemSizes(true);
    // Applies the default side of 128 through the normal path, so that the icon size, the grid
    // cell and the model's cell size agree from the start. It needs the view and the model in
    // place.
    setZoomValue(m_zoom);
    // Connected only after setModel, because the view gets a new selection model with each model
    // it is given; a connection made earlier would not see this one's changes.
    connect(m_ui->ThumbView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        emit salesInfoInSelection(haveSalesInfoInSelection());
        emit shownChanged();
    });
    connect(m_ui->ThumbView, &QListView::doubleClicked, this, &MyImageBrowserViewController::handleDoubleClick);

    // Downloads of contents whose file has gone missing.
    m_downloads = new ContentViewDownloads(
        m_ui->ThumbView, m_ui->layout,
        [](const QModelIndex& index) { return index.data(FileItemModel::IdRole).toInt(); },
        [](std::int32_t id, QWidget* parent) -> ContentsDownloadStrip* { return new ContentsEntity(id, parent); },
        this);
    // Goes through showLabels, not updateThumbView, so that a grid showing the trash box is
    // refilled with the trash box.
    connect(m_downloads, &ContentViewDownloads::downloadEnded, this,
            [this] { showLabels(m_currentLabelIDs ? m_currentLabelIDs() : QStringList()); });
}

// Defined here because the header only declares Ui::ImageBrowserView, and unique_ptr needs the
// complete type to delete it.
MyImageBrowserViewController::~MyImageBrowserViewController() = default;

QListView* MyImageBrowserViewController::getThumbView() const
{
    return m_ui->ThumbView;
}

std::vector<FileItem> MyImageBrowserViewController::FileItems() const
{
    return m_model->items();
}

void MyImageBrowserViewController::setZoomValue(int side)
{
    // Sides outside the range are pulled in: 20 becomes 32 and 300 becomes 256.
    m_zoom = std::clamp(side, 32, 256);
    m_ui->ThumbView->setIconSize(QSize(m_zoom, m_zoom));
    // Room for the thumbnail and two lines of title. Every cell has this size, so laying out the
    // grid composes no thumbnail.
    const QSize cell(m_zoom + 40, m_zoom + 2 * m_ui->ThumbView->fontMetrics().height() + 16);
    // With a side of 128 and a font height of 16, the cell is 168 by 176 (128 + 2 * 16 + 16), and
    // the model is given 160 by 168, which leaves 8 pixels between neighbours each way.
    m_ui->ThumbView->setGridSize(cell);
    m_model->setCellSize(cell - QSize(8, 8));
}

bool MyImageBrowserViewController::isDisplayInContentsView(const QString& labelID,
                                                           const std::optional<std::string>& tag)
{
    return ContentsCatalog::isShownUnder(labelID, tag);
}

QImage MyImageBrowserViewController::makeThumbnailImage(const QString& thumbPath, const QString& contentsType,
                                                        bool haveSalesInfo)
{
    return ImageUtil::ContentThumbnail(thumbPath, contentsType, haveSalesInfo);
}

std::vector<FileItem> MyImageBrowserViewController::getContentsAndThumb(const QStringList& labelIDs)
{
    // One snapshot is held for both steps, so the positions picked from it still fit when the
    // items are made, even if the catalog moves on to newer records.
    const auto records = ContentsCatalog::current()->records();
    return makeItems(*records, ContentsCatalog::forLabels(*records, labelIDs, false));
}

std::vector<FileItem> MyImageBrowserViewController::getTrashBoxContentsAndThumb()
{
    const auto records = ContentsCatalog::current()->records();
    return makeItems(*records, ContentsCatalog::recycled(*records));
}

// Starts from the label's full positions each time, not from those now shown, so a shortened
// search text can bring contents back. Without records there is nothing to show yet.
void MyImageBrowserViewController::showMatching()
{
    if (m_records)
        fill(m_arrangement ? m_arrangement->filtered(m_records, m_labelPositions) : m_labelPositions);
}

QAbstractItemView* MyImageBrowserViewController::itemView() const
{
    return m_ui->ThumbView;
}

int MyImageBrowserViewController::idAt(int row) const
{
    return m_model->idAt(row);
}

void MyImageBrowserViewController::fill(std::vector<int> positions)
{
    // The same contents as last time (the library did not change): the thumbnails stay.
    const bool sameContents = m_shownRecords == m_records;
    // Must follow the comparison above, which would otherwise hold every time. It compares
    // pointers: another snapshot counts as changed even if its records are equal, and so does the
    // first fill, when m_shownRecords is still null.
    m_shownRecords = m_records;
    m_model->setContents(m_records, std::move(positions), contentsFolder(), sameContents);
    if (m_model->rowCount() > 0)
        m_ui->ThumbView->selectionModel()->select(m_model->index(0), QItemSelectionModel::ClearAndSelect);
    // Sent explicitly because an empty grid selects nothing, so selectionChanged cannot be relied
    // on to tell listeners that the old selection is gone.
    emit salesInfoInSelection(haveSalesInfoInSelection());
    emit shownChanged();
}

// Only a list holding the trash box ID and nothing else shows the trash box; together with other
// labels it is treated as an ordinary label ID.
void MyImageBrowserViewController::showLabels(const QStringList& labelIDs)
{
    if (labelIDs == QStringList{LabelNames::trashBoxID()})
        updateThumbTrashBoxView();
    else
        updateThumbView(labelIDs);
}

void MyImageBrowserViewController::updateThumbView(const QStringList& labelIDs)
{
    const QStringList ids = labelIDs.isEmpty() && m_currentLabelIDs ? m_currentLabelIDs() : labelIDs;
    // The function holds ids by reference, so it is valid only until this method returns.
    refill([&ids](const ContentsSnapshot& records) { return ContentsCatalog::forLabels(records, ids, false); });
}

void MyImageBrowserViewController::updateThumbTrashBoxView()
{
    refill([](const ContentsSnapshot& records) { return ContentsCatalog::recycled(records); });
}

QString MyImageBrowserViewController::haveSalesInfoInSelection() const
{
    QModelIndexList selected = m_ui->ThumbView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    // Qt returns the selected indexes in no promised order. With rows 5 and 2 selected, both with
    // sales information, sorting makes row 2 the answer whichever was clicked first.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected) {
        const FileItem item = m_model->item(index.row());
        if (item.haveSalesInfo)
            return QString::number(item.primarykey_id);
    }
    return {};
}

void MyImageBrowserViewController::handleDoubleClick(const QModelIndex& index)
{
    const QString path = index.data(FileItemModel::PathRole).toString();
    try {
        // Uses the path stored in the item and checks it before opening the database, so a missing
        // file is reported without a lookup.
        if (!isContentFile(path.toStdString()))
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrNotExistFile", std::nullopt));
        VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
        contents.OpenContents_DB();
        const auto row = contents.SelectDataFromID(index.data(FileItemModel::IdRole).toInt());
        // The grid may be older than the database; a content whose row is gone is ignored without
        // a message.
        if (!row)
            return;
        // The ID is announced before the request to open. Null columns are sent as empty strings,
        // so receivers cannot tell the two apart.
        emit contentsOpened(row->id);
        emit openContents(QString::fromStdString(row->download_id.value_or("")), path,
                          QString::fromStdString(row->file_type.value_or("")));
    } catch (const FrameworkException& error) {
        error.alertPanel(std::nullopt, "VellumDesktop");
    }
}
