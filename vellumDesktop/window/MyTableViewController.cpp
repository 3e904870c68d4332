/*
 * Shows library contents as table rows, sorts them by heading and opens the one double-clicked.
 * updateTableView hands refill a function that picks positions in a snapshot of the records, and
 * showMatching passes those left by the arrangement to the row model. The sort order lives in the
 * arrangement, not in the table: a heading click changes it there, and showSortOrder copies it
 * back to the heading. Without an arrangement, rows keep the order of their positions and heading
 * clicks do nothing.
 */
#include "window/MyTableViewController.h"

#include <QHeaderView>
#include <QTableView>

#include "download/ContentViewDownloads.h"
#include "window/ContentsArrangement.h"
#include "window/ContentsCatalog.h"
#include "download/ContentsInfoCell.h"
#include "library/ContentsReader.h"
#include "window/ContentsRowModel.h"
#include "platform/ContentsTypeIcon.h"
#include "window/LabelNames.h"
#include "window/MyImageBrowserViewController.h"
#include "window/RefillWhenShown.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "platform/ResourceImage.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "ui_TableView.h"

namespace {

bool isContentFile(const std::string& path)
{
    return QNUtil::fileExists(path) && !QNUtil::isDirectory(path);
}

// The sort field of each column that sorts (the icon columns do not).
std::optional<ContentsSortOrder::Field> fieldOfColumn(int column)
{
    using Field = ContentsSortOrder::Field;
    // Columns 0 and 1, and any past 6, give no field, which sortByColumn takes as leaving the
    // order alone.
    switch (column) {
    case 2:
        return Field::Title;
    case 3:
        return Field::Author;
    case 4:
        return Field::Distributor;
    case 5:
        return Field::Downloaded;
    case 6:
        return Field::LastOpened;
    default:
        return std::nullopt;
    }
}

// The inverse of fieldOfColumn, but by arithmetic: it holds only while the enumerators run from 0
// in column order, so that Title (0) gives 2 and LastOpened (4) gives 6. A new or moved column
// means changing both functions.
int columnOfField(ContentsSortOrder::Field field)
{
    return static_cast<int>(field) + 2;
}

} // namespace

MyTableViewController::MyTableViewController(QObject* parent)
    : ContentsViewController(new QWidget, parent),
      m_ui(std::make_unique<Ui::TableView>()),
      m_model(new ContentsRowModel(this))
{
    m_ui->setupUi(m_view);
    QTableView* table = m_ui->tableView;
    table->setModel(m_model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 28);
    table->setColumnWidth(1, 28);
    table->setColumnWidth(2, 220);
    table->setColumnWidth(3, 110);
    table->setColumnWidth(4, 110);
    table->setColumnWidth(5, 150);
    // Rows stay as read (newest download first) until an arrangement sorts them.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->horizontalHeader()->setSectionsClickable(true);
    // Clicks are handled here and the table's own sorting is not switched on, so the arrangement
    // alone decides the order.
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &MyTableViewController::sortByColumn);
    // Connected after setModel, which gives the table the selection model used here.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit shownChanged(); });
    connect(table, &QTableView::clicked, this, [this] { emit salesInfoInSelection(haveSalesInfoInSelection()); });
    connect(table, &QTableView::doubleClicked, this, &MyTableViewController::handleDoubleClick);

    // Downloads of contents whose file has gone missing.
    m_downloads = new ContentViewDownloads(
        table, m_ui->layout, [this](const QModelIndex& index) { return m_model->idAt(index.row()); },
        [](std::int32_t id, QWidget* parent) -> ContentsDownloadStrip* { return new ContentsInfoCell(id, parent); },
        this);
    // The empty list stands for the labels now selected, so the table is read again in place after
    // a download.
    connect(m_downloads, &ContentViewDownloads::downloadEnded, this, [this] { updateTableView({}); });
}

// Defined here, where Ui::TableView is complete, so that unique_ptr can delete it.
MyTableViewController::~MyTableViewController() = default;

QTableView* MyTableViewController::tableView() const
{
    return m_ui->tableView;
}

// Reads the catalog afresh and leaves the table untouched; labels without contents give an empty
// list.
std::vector<QVariantMap> MyTableViewController::getContentsInfo(const QStringList& labelIDs)
{
    const auto records = ContentsCatalog::current()->records();
    std::vector<QVariantMap> list;
    for (int position : ContentsCatalog::forLabels(*records, labelIDs, true))
        list.push_back(ContentsRowModel::dictionary(*records, (*records)[static_cast<std::size_t>(position)]));
    return list;
}

void MyTableViewController::showSortOrder()
{
    if (!m_arrangement)
        return;
    m_ui->tableView->horizontalHeader()->setSortIndicatorShown(true);
    const ContentsSortOrder& order = m_arrangement->sortOrder();
    // Also replaces the "no column" state (-1) set by the constructor once there is an
    // arrangement.
    m_ui->tableView->horizontalHeader()->setSortIndicator(
        columnOfField(order.field()), order.descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void MyTableViewController::sortByColumn(int column)
{
    if (!m_arrangement)
        return;
    // The new order is worked out from the present one and the field clicked: column 3 passes
    // Author, while column 0 has no field and skips this step.
    if (const auto field = fieldOfColumn(column))
        m_arrangement->setSortOrder(m_arrangement->sortOrder().clicked(*field));
    // The heading shows the order in force, also after a click on a column that does not sort.
    showSortOrder();
}

void MyTableViewController::updateTableView(const QStringList& labelIDs)
{
    // Falls back to the current labels only when the list is empty and a source for them is set;
    // otherwise the list is used as given. The function below refers to ids, so it is valid only
    // during this call.
    const QStringList ids = labelIDs.isEmpty() && m_currentLabelIDs ? m_currentLabelIDs() : labelIDs;
    refill([&ids](const ContentsSnapshot& records) { return ContentsCatalog::forLabels(records, ids, true); });
}

void MyTableViewController::showMatching()
{
    if (!m_records)
        return;
    // Filters the label's full positions each time, so rows hidden by an earlier search can
    // return. Unlike the grid, no row is selected afterwards.
    m_model->setRows(m_records,
                     m_arrangement ? m_arrangement->filtered(m_records, m_labelPositions) : m_labelPositions);
    emit shownChanged();
}

QAbstractItemView* MyTableViewController::itemView() const
{
    return m_ui->tableView;
}

int MyTableViewController::idAt(int row) const
{
    return m_model->idAt(row);
}

QString MyTableViewController::haveSalesInfoInSelection() const
{
    const QModelIndexList selected = m_ui->tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    // Only the first row reported is looked at; if it has no sales information the result is
    // empty, whatever else is selected.
    const CatalogRecord& record = m_model->recordAt(selected.first().row());
    return record.hasSales ? QString::number(record.id) : QString();
}

void MyTableViewController::handleDoubleClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The row model supplies only the ID; the file name, type and download ID are read from the
    // database, so they are current even if the table is not.
    const std::int32_t id = m_model->idAt(index.row());
    try {
        VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
        contents.OpenContents_DB();
        const auto row = contents.SelectDataFromID(id);
        // No row means the content has left the database since the table was filled, and the click
        // is ignored.
        if (!row)
            return;
        const std::string path = ContentsReader::contentsFilePath(row->file_name);
        // A null file name counts as a missing file, whatever path was built from it above. The
        // message is raised before either signal, so nothing is announced as opened when the file
        // is not there.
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
