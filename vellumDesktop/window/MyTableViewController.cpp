#include "MyTableViewController.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "ContentViewDownloads.h"
#include "ContentsCatalog.h"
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
#include "VellumDBStartup.h"
#include "VellumDB_Contents.h"
#include "ui_TableView.h"

namespace {

bool isContentFile(const std::string& path)
{
    return QNUtil::fileExists(path) && !QNUtil::isDirectory(path);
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
        [this](const QModelIndex& index) { return m_model->idAt(m_sorted->mapToSource(index).row()); },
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
    const auto records = ContentsCatalog::current()->records();
    std::vector<QVariantMap> list;
    for (int position : ContentsCatalog::forLabels(*records, labelIDs, true))
        list.push_back(ContentsRowModel::dictionary(*records, (*records)[static_cast<std::size_t>(position)]));
    return list;
}

void MyTableViewController::updateTableView(const QStringList& labelIDs)
{
    const QStringList ids = labelIDs.isEmpty() && m_currentLabelIDs ? m_currentLabelIDs() : labelIDs;
    m_catalog = ContentsCatalog::current();
    auto records = m_catalog->records();
    std::vector<int> positions = ContentsCatalog::forLabels(*records, ids, true);
    m_model->setRows(std::move(records), std::move(positions));
}

QString MyTableViewController::haveSalesInfoInSelection() const
{
    const QModelIndexList selected = m_ui->tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    const QModelIndex row = m_sorted->mapToSource(selected.first());
    if (!row.isValid())
        return {};
    const CatalogRecord& record = m_model->recordAt(row.row());
    return record.hasSales ? QString::number(record.id) : QString();
}

void MyTableViewController::handleDoubleClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const std::int32_t id = m_model->idAt(m_sorted->mapToSource(index).row());
    try {
        VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
        contents.OpenContents_DB();
        const auto row = contents.SelectDataFromID(id);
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
