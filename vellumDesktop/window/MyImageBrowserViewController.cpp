#include "MyImageBrowserViewController.h"

#include <QItemSelectionModel>
#include <QListView>

#include "ContentViewDownloads.h"
#include "ContentsEntity.h"
#include "ContentsReader.h"
#include "ContentsTypeIcon.h"
#include "FileItemModel.h"
#include "ImageUtil.h"
#include "LabelNames.h"
#include "QNBundle.h"
#include "QNException.h"
#include "QNUtilFile.h"
#include "ResourceImage.h"
#include "ui_ImageBrowserView.h"

namespace {

bool isContentFile(const std::string& path)
{
    return QNUtil::fileExists(path) && !QNUtil::isDirectory(path);
}

FileItem makeItem(ContentsReader& reader, const VellumDB_contentsinfotable& info, const VellumDB_contentstable& row,
                  const std::string& path)
{
    FileItem item;
    item.primarykey_id = info.id;
    item.titleName = QString::fromStdString(info.title.value_or(""));
    item.pdfPath = QString::fromStdString(path);
    item.thumbnailPath = QString::fromStdString(ContentsReader::contentsFilePath(info.thumb_filename));
    item.contentsType = QString::fromStdString(row.file_type.value_or(""));
    item.haveSalesInfo = reader.hasSalesInfo(info.id);
    return item;
}

} // namespace

MyImageBrowserViewController::MyImageBrowserViewController(QObject* parent)
    : QObject(parent), m_view(new QWidget), m_ui(std::make_unique<Ui::ImageBrowserView>()),
      m_model(new FileItemModel(this))
{
    m_ui->setupUi(m_view);
    m_ui->ThumbView->setModel(m_model);
    setZoomValue(m_zoom);
    connect(m_ui->ThumbView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit salesInfoInSelection(haveSalesInfoInSelection()); });
    connect(m_ui->ThumbView, &QListView::doubleClicked, this, &MyImageBrowserViewController::handleDoubleClick);

    // Downloads of contents whose file has gone missing.
    m_downloads = new ContentViewDownloads(
        m_ui->ThumbView, m_ui->layout,
        [](const QModelIndex& index) { return index.data(FileItemModel::IdRole).toInt(); },
        [](std::int32_t id, QWidget* parent) -> ContentsDownloadStrip* { return new ContentsEntity(id, parent); },
        this);
    connect(m_downloads, &ContentViewDownloads::downloadEnded, this, [this] {
        const QStringList ids = m_currentLabelIDs ? m_currentLabelIDs() : QStringList();
        if (ids == QStringList{LabelNames::trashBoxID()})
            updateThumbTrashBoxView();
        else
            updateThumbView(ids);
    });
}

MyImageBrowserViewController::~MyImageBrowserViewController()
{
    delete m_view.data();
}

QListView* MyImageBrowserViewController::getThumbView() const
{
    return m_ui->ThumbView;
}

const std::vector<FileItem>& MyImageBrowserViewController::FileItems() const
{
    return m_model->items();
}

void MyImageBrowserViewController::setZoomValue(int side)
{
    m_zoom = std::clamp(side, 32, 256);
    m_ui->ThumbView->setIconSize(QSize(m_zoom, m_zoom));
    // Room for the thumbnail and two lines of title. Every cell has this size, so laying out the
    // grid composes no thumbnail.
    const QSize cell(m_zoom + 40, m_zoom + 2 * m_ui->ThumbView->fontMetrics().height() + 16);
    m_ui->ThumbView->setGridSize(cell);
    m_model->setCellSize(cell - QSize(8, 8));
}

bool MyImageBrowserViewController::isDisplayInContentsView(const QString& labelID, const std::optional<std::string>& tag)
{
    if (labelID == LabelNames::allContents())
        return !tag || QString::fromStdString(*tag) != LabelNames::trashBoxID();
    if (tag)
        return QString::fromStdString(*tag) == labelID;
    return labelID == LabelNames::unlabeled();
}

QImage MyImageBrowserViewController::makeThumbnailImage(const QString& thumbPath, const QString& contentsType,
                                                        bool haveSalesInfo)
{
    if (!isContentFile(thumbPath.toStdString()))
        return {};
    const QString typeIcon = ContentsTypeIcon::name(contentsType);
    return ImageUtil::PlaceIconOverThumb(
        thumbPath, haveSalesInfo ? std::optional(ResourceImage::path(ContentsTypeIcon::kSalesIcon)) : std::nullopt,
        typeIcon.isEmpty() ? std::nullopt : std::optional(ResourceImage::path(typeIcon)));
}

std::vector<FileItem> MyImageBrowserViewController::getContentsAndThumb(const QStringList& labelIDs)
{
    ContentsReader reader;
    const auto rows = reader.infoRowsNewestFirst();
    std::vector<FileItem> items;
    for (const QString& labelID : labelIDs) {
        for (const auto& info : rows) {
            if (!isDisplayInContentsView(labelID, reader.tagOf(info.id)))
                continue;
            // A description without its content row is a registration that never finished.
            const auto row = reader.contentsOf(info.id);
            if (!row || (labelID != LabelNames::trashBoxID() && row->recycle == 1) || row->delete_flag == 1)
                continue;
            const std::string path = ContentsReader::contentsFilePath(row->file_name);
            if (row->file_name && isContentFile(path))
                items.push_back(makeItem(reader, info, *row, path));
        }
    }
    return items;
}

std::vector<FileItem> MyImageBrowserViewController::getTrashBoxContentsAndThumb()
{
    ContentsReader reader;
    std::vector<FileItem> items;
    for (const auto& info : reader.infoRowsNewestFirst()) {
        const auto row = reader.contentsOf(info.id);
        if (!row || row->recycle != 1 || row->delete_flag == 1)
            continue;
        const std::string path = ContentsReader::contentsFilePath(row->file_name);
        if (row->file_name && isContentFile(path))
            items.push_back(makeItem(reader, info, *row, path));
    }
    return items;
}

void MyImageBrowserViewController::fill(std::vector<FileItem> items)
{
    m_model->setItems(std::move(items));
    if (m_model->rowCount() > 0)
        m_ui->ThumbView->selectionModel()->select(m_model->index(0), QItemSelectionModel::ClearAndSelect);
    emit salesInfoInSelection(haveSalesInfoInSelection());
}

void MyImageBrowserViewController::updateThumbView(const QStringList& labelIDs)
{
    const QStringList ids = labelIDs.isEmpty() && m_currentLabelIDs ? m_currentLabelIDs() : labelIDs;
    fill(getContentsAndThumb(ids));
}

void MyImageBrowserViewController::updateThumbTrashBoxView()
{
    fill(getTrashBoxContentsAndThumb());
}

QString MyImageBrowserViewController::haveSalesInfoInSelection() const
{
    QModelIndexList selected = m_ui->ThumbView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    ContentsReader reader;
    for (const QModelIndex& index : selected) {
        const int id = index.data(FileItemModel::IdRole).toInt();
        if (reader.hasSalesInfo(id))
            return QString::number(id);
    }
    return {};
}

void MyImageBrowserViewController::handleDoubleClick(const QModelIndex& index)
{
    const QString path = index.data(FileItemModel::PathRole).toString();
    try {
        if (!isContentFile(path.toStdString()))
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrNotExistFile", std::nullopt));
        ContentsReader reader;
        const auto row = reader.contentsOf(index.data(FileItemModel::IdRole).toInt());
        if (!row)
            return;
        emit contentsOpened(row->id);
        emit openContents(QString::fromStdString(row->download_id.value_or("")), path,
                          QString::fromStdString(row->file_type.value_or("")));
    } catch (const FrameworkException& error) {
        error.alertPanel(std::nullopt, "VellumDesktop");
    }
}
