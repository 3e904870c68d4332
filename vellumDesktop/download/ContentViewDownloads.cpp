/*
 * Offers a re-download from a view's context menu and puts a strip below the view for it. A right
 * click is mapped to a content ID; canDownload reads the library row and looks at the disk to
 * decide whether the menu entry is enabled. Download then builds a strip through the factory,
 * records it and hands it to the starter. The strip removes itself at the end, and its reload
 * callback becomes the downloadEnded signal.
 */
#include "download/ContentViewDownloads.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QMenu>
#include <cstdlib>
#include <filesystem>

#include "download/ContentsDownloadStrip.h"
#include "library/ContentsReader.h"
#include "common/QNBundle.h"
#include "common/VellumUtilFile.h"

ContentViewDownloads::ContentViewDownloads(QAbstractItemView* view, QBoxLayout* area,
                                           std::function<std::int32_t(const QModelIndex&)> idOf, Factory factory,
                                           QObject* parent)
    : QObject(parent), m_view(view), m_area(area), m_idOf(std::move(idOf)), m_factory(std::move(factory))
{
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ContentViewDownloads::handleContextMenu);
}

ContentsDownloadStrip* ContentViewDownloads::running(std::int32_t id) const
{
    // The map entry outlives its strip, but the QPointer in it turns null when the strip is
    // deleted, so a finished ID reads as not running.
    const auto found = m_running.find(id);
    return found == m_running.end() ? nullptr : found->second.data();
}

bool ContentViewDownloads::canDownload(std::int32_t id) const
{
    if (!m_starter || running(id))
        return false;
    ContentsReader reader;
    const auto row = reader.contentsOf(id);
    if (!row || !row->file_name || row->file_name->empty() ||
        !VellumUtil::isSupportedContentsType(std::atoi(row->file_type.value_or("0").c_str())))
        return false;
    std::error_code error;
    const std::string path = ContentsReader::contentsFilePath(row->file_name);
    return !(std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0);
}

ContentsDownloadStrip* ContentViewDownloads::Download(std::int32_t id)
{
    if (!canDownload(id))
        return nullptr;
    ContentsDownloadStrip* strip = m_factory(id, m_area->parentWidget());
    strip->setOnReload([this] { emit downloadEnded(); });
    m_area->addWidget(strip);
    m_running[id] = strip;
    // The sync object has to exist before the starter runs, because sync() is null until the first
    // PrepareSync.
    strip->PrepareSync();
    m_starter(strip);
    return strip;
}

void ContentViewDownloads::handleContextMenu(const QPoint& position)
{
    const QModelIndex index = m_view->indexAt(position);
    if (!index.isValid())
        return;
    const std::int32_t id = m_idOf(index);
    QMenu menu(m_view);
    QAction* download = menu.addAction(
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLDCInfoDownloadButton", std::nullopt)));
    download->setEnabled(canDownload(id));
    // exec returns null when the menu is dismissed; Download checks again, as things may change
    // while the menu is open.
    if (menu.exec(m_view->viewport()->mapToGlobal(position)) == download)
        Download(id);
}
