/*
 * Shows two status bar labels, hidden until there is something to tell: one for background
 * synchronisation, one for purchases missing here. Callers push the state in through the setters,
 * and a click on a link goes out as a signal. Both labels hold rich text, so translated and server
 * text is escaped before the link markup is added.
 */
#include "window/LibraryCloudStatus.h"

#include <QHBoxLayout>
#include <QLabel>

#include "common/QNBundle.h"
#include "window/ContentsStatusText.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

QString linkTo(const char* target, const char* titleKey)
{
    // Both values are filled in at once, so a "%1" in the title stays text. The target is not
    // escaped and must be plain enough for an HTML attribute.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(target), localized(titleKey).toHtmlEscaped());
}

} // namespace

LibraryCloudStatus::LibraryCloudStatus(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LibraryCloudStatus"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sync = new QLabel(this);
    m_sync->setObjectName(QStringLiteral("SyncStatus"));
    m_missingLabel = new QLabel(this);
    m_missingLabel->setObjectName(QStringLiteral("NotHereStatus"));
    for (QLabel* label : {m_sync, m_missingLabel}) {
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->hide();
        layout->addWidget(label);
    }
    // A label carries one link at most, so the link's target is dropped and the label alone picks
    // the signal.
    connect(m_sync, &QLabel::linkActivated, this, &LibraryCloudStatus::retryRequested);
    connect(m_missingLabel, &QLabel::linkActivated, this, &LibraryCloudStatus::downloadRequested);
}

void LibraryCloudStatus::showSyncProgress(int percent)
{
    m_sync->setText(localized("VLStatusSyncing").arg(qBound(0, percent, 100)).toHtmlEscaped());
    m_sync->show();
}

void LibraryCloudStatus::showSyncFailure(const QString& reason)
{
    // The reason may span lines (a server's text): the status bar keeps one.
    const QString oneLine = reason.simplified();
    m_sync->setText(localized("VLStatusSyncFailed").arg(oneLine).toHtmlEscaped() + QStringLiteral(" ") +
                    linkTo("retry", "VLStatusRetry"));
    m_sync->setToolTip(reason);
    m_sync->show();
}

void LibraryCloudStatus::clearSync()
{
    m_sync->clear();
    m_sync->setToolTip({});
    m_sync->hide();
}

void LibraryCloudStatus::setMissingCount(int count)
{
    // Kept as given, even below zero, where the hint is hidden as for 0.
    m_missing = count;
    if (count <= 0) {
        m_missingLabel->hide();
        return;
    }
    m_missingLabel->setText(ContentsStatusText::plural("VLStatusNotHere", count).arg(count).toHtmlEscaped() +
                            QStringLiteral(" ") + linkTo("download", "VLStatusDownloadLink"));
    m_missingLabel->show();
}
