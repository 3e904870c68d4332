#include "MyTableViewController.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "ContentViewDownloads.h"
#include "ContentsInfoCell.h"
#include "ContentsReader.h"
#include "ContentsRowModel.h"
#include "ContentsTypeIcon.h"
#include "LabelNames.h"
#include "MyImageBrowserViewController.h"
#include "QNBundle.h"
#include "QNException.h"
#include "QNUtilFile.h"
#include "ResourceImage.h"
#include "VellumUtilDate.h"
#include "ui_TableView.h"

namespace {

bool isContentFile(const std::string& path)
{
    return QNUtil::fileExists(path) && !QNUtil::isDirectory(path);
}

QString localTime(const std::optional<std::string>& utc)
{
    return utc ? QString::fromStdString(VellumUtil::ConvertFromUTCToLocalStr(*utc)) : QString();
}

} // namespace

MyTableViewController::MyTableViewController(QObject* parent)
    : QObject(parent), m_view(new QWidget), m_ui(std::make_unique<Ui::TableView>()),
      m_model(new ContentsRowModel(this)), m_sorted(new QSortFilterProxyModel(this))
{
    m_ui->setupUi(m_view);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(Qt::UserRole);
    QTableView* table = m_ui->tableView;
    table->setModel(m_sorted);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 28);
    table->setColumnWidth(1, 28);
    table->setColumnWidth(2, 220);
    table->setColumnWidth(3, 110);
    table->setColumnWidth(4, 110);
    table->setColumnWidth(5, 150);
    // Unsorted until the user clicks a heading: rows stay newest download first.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(table, &QTableView::clicked, this, [this] { emit salesInfoInSelection(haveSalesInfoInSelection()); });
    connect(table, &QTableView::doubleClicked, this, &MyTableViewController::handleDoubleClick);

    // Downloads of contents whose file has gone missing.
    m_downloads = new ContentViewDownloads(
        table, m_ui->layout,
        [this](const QModelIndex& index) {
            return m_model->rows()[m_sorted->mapToSource(index).row()].value("primaryid").toInt();
        },
        [](std::int32_t id, QWidget* parent) -> ContentsDownloadStrip* { return new ContentsInfoCell(id, parent); },
        this);
    connect(m_downloads, &ContentViewDownloads::downloadEnded, this, [this] { updateTableView({}); });
}

MyTableViewController::~MyTableViewController()
{
    delete m_view.data();
}

QTableView* MyTableViewController::tableView() const
{
    return m_ui->tableView;
}

std::vector<QVariantMap> MyTableViewController::getContentsInfo(const QStringList& labelIDs)
{
    ContentsReader reader;
    const auto rows = reader.infoRowsNewestFirst();
    const QImage cart = ResourceImage::image(ContentsTypeIcon::kSalesIcon);
    std::vector<QVariantMap> list;
    for (const QString& labelID : labelIDs) {
        for (const auto& info : rows) {
            if (!MyImageBrowserViewController::isDisplayInContentsView(labelID, reader.tagOf(info.id)))
                continue;
            const auto row = reader.contentsOf(info.id);
            if (!row || row->delete_flag == 1 || !row->file_name ||
                !isContentFile(ContentsReader::contentsFilePath(row->file_name)))
                continue;
            const QString typeIcon = ContentsTypeIcon::name(QString::fromStdString(row->file_type.value_or("")));
            QVariantMap entry;
            entry["primaryid"] = QString::number(info.id);
            entry["salesicon"] = reader.hasSalesInfo(info.id) ? cart : QImage();
            entry["contentsicon"] = typeIcon.isEmpty() ? QImage() : ResourceImage::image(typeIcon);
            entry["title"] = QString::fromStdString(info.title.value_or(""));
            entry["author"] = QString::fromStdString(info.author.value_or(""));
            entry["distributor"] = QString::fromStdString(info.distributor_name.value_or(""));
            entry["downloaddate"] = localTime(info.download_date);
            entry["lastaccessdate"] = localTime(info.last_access_date);
            list.push_back(std::move(entry));
        }
    }
    return list;
}

void MyTableViewController::updateTableView(const QStringList& labelIDs)
{
    const QStringList ids = labelIDs.isEmpty() && m_currentLabelIDs ? m_currentLabelIDs() : labelIDs;
    m_model->setRows(getContentsInfo(ids));
}

QString MyTableViewController::haveSalesInfoInSelection() const
{
    const QModelIndexList selected = m_ui->tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    const QString id = m_sorted->mapToSource(selected.first()).siblingAtColumn(0).isValid()
                           ? m_model->rows()[m_sorted->mapToSource(selected.first()).row()].value("primaryid").toString()
                           : QString();
    ContentsReader reader;
    return !id.isEmpty() && reader.hasSalesInfo(id.toInt()) ? id : QString();
}

void MyTableViewController::handleDoubleClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QString id = m_model->rows()[m_sorted->mapToSource(index).row()].value("primaryid").toString();
    try {
        ContentsReader reader;
        const auto row = reader.contentsOf(id.toInt());
        if (!row)
            return;
        const std::string path = ContentsReader::contentsFilePath(row->file_name);
        if (!row->file_name || !isContentFile(path))
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrNotExistFile", std::nullopt));
        emit contentsOpened(row->id);
        emit openContents(QString::fromStdString(row->download_id.value_or("")), QString::fromStdString(path),
                          QString::fromStdString(row->file_type.value_or("")));
    } catch (const FrameworkException& error) {
        error.alertPanel(std::nullopt, "VellumDesktop");
    }
}
