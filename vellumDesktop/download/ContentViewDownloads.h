#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>

class ContentsDownloadStrip;
class QWidget;
class QAbstractItemView;
class QBoxLayout;
class QModelIndex;
class QPoint;

// The downloads a content view offers for contents whose file has gone missing: a "Download"
// item in the view's context menu and, below the view, one strip per running download. The
// application installs the starter that runs a download on a worker thread. Main thread only.
class ContentViewDownloads final : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<ContentsDownloadStrip*(std::int32_t id, QWidget* parent)>;
    using Starter = std::function<void(ContentsDownloadStrip*)>;

    // `area` takes the strips; `idOf` gives the content row ID of an index of the view.
    ContentViewDownloads(QAbstractItemView* view, QBoxLayout* area,
                         std::function<std::int32_t(const QModelIndex&)> idOf, Factory factory,
                         QObject* parent = nullptr);

    void setStarter(Starter starter) { m_starter = std::move(starter); }
    // Whether the content can be downloaded from the view: a starter is installed, its file is
    // missing, its type can be opened and no download of it runs.
    bool canDownload(std::int32_t id) const;
    // The download button: starts the content's download when it can be; the strip, or null.
    ContentsDownloadStrip* Download(std::int32_t id);
    // The strip of a running download of the content, or null.
    ContentsDownloadStrip* running(std::int32_t id) const;

signals:
    // A download ended (its strip reloads): the view refills for the current labels.
    void downloadEnded();

private:
    void handleContextMenu(const QPoint& position);

    QAbstractItemView* m_view;
    QBoxLayout* m_area;
    std::function<std::int32_t(const QModelIndex&)> m_idOf;
    Factory m_factory;
    Starter m_starter;
    std::map<std::int32_t, QPointer<ContentsDownloadStrip>> m_running;
};
