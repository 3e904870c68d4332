/*
 * Shows one library item as a row with thumbnail, texts and buttons, and runs its download.
 * BeginDownload starts an S3Sync exchange and a timer; the delegate's callbacks move the progress
 * bar, and the timer watches the queue until the operation has left it. checkOperationEnded then
 * returns the row to Idle, judges success by the file on disk and emits downloadEnded. m_state
 * ties these steps together: a cancelled download stays in Cancelling until the timer sees its
 * end.
 */
#include "download/CollectionViewItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "acquisition/ContentDownload.h"
#include "common/FrameworkException.h"
#include "platform/ImageUtil.h"
#include "download/MainThreadOperationDelegate.h"
#include "cloudstorage/OperationQueue.h"
#include "common/QNBundle.h"
#include "platform/ResourceImage.h"
#include "sync/S3Sync.h"
#include "common/VellumUtilFile.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

constexpr int kThumbnailBox = 96;
// How often a running download is looked at for its end.
constexpr int kPollMilliseconds = 50;

} // namespace

// m_rowId is read from m_item, since `item` has been moved from by then; this relies on m_item
// being declared before m_rowId. An id that is not a number becomes 0.
CollectionViewItem::CollectionViewItem(DCInfoItem item, std::shared_ptr<OperationQueue> queue, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_rowId(m_item.primarykeyid.toInt()), m_queue(std::move(queue))
{
    setUpControls();
    m_delegate = std::make_shared<MainThreadOperationDelegate>(this);
    m_delegate->onStart = [this](double expected) { handleStart(expected); };
    m_delegate->onProgress = [this](double expected, double received) { handleProgress(expected, received); };
    // The timer is only prepared here; BeginDownload starts it and checkOperationEnded stops it.
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMilliseconds);
    connect(m_poll, &QTimer::timeout, this, &CollectionViewItem::checkOperationEnded);
    ReloadView();
}

CollectionViewItem::~CollectionViewItem()
{
    // m_sync outlives each download for reuse, so the state, not the pointer, tells whether
    // something is still running.
    if (m_sync && m_state != State::Idle)
        m_sync->SetCancel();
}

void CollectionViewItem::setUpControls()
{
    setObjectName(QStringLiteral("CollectionViewItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);

    m_image = new QLabel(this);
    m_image->setFixedSize(kThumbnailBox, kThumbnailBox);
    m_image->setAlignment(Qt::AlignCenter);
    row->addWidget(m_image, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    m_title = new QLabel(m_item.title, this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // Plain text is forced because QLabel would otherwise guess the format and could render a
    // title containing tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_author = new QLabel(m_item.author, this);
    m_author->setTextFormat(Qt::PlainText);
    m_date = new QLabel(m_item.downloaddate, this);
    m_date->setTextFormat(Qt::PlainText);
    QFont small = m_date->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_date->setFont(small);
    for (QLabel* label : {m_title, m_author, m_date}) {
        // The text column takes the width the buttons leave, whatever the item shows.
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        text->addWidget(label);
    }

    auto* progress = new QHBoxLayout;
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressText = new QLabel(this);
    m_progressText->setMinimumWidth(120);
    progress->addWidget(m_progressBar, 1);
    progress->addWidget(m_progressText);
    text->addLayout(progress);

    auto* notice = new QHBoxLayout;
    m_noticeImage = new QLabel(this);
    m_noticeImage->setFixedSize(20, 20);
    m_noticeImage->setScaledContents(true);
    m_noticeText = new QLabel(this);
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setWordWrap(true);
    notice->addWidget(m_noticeImage);
    notice->addWidget(m_noticeText, 1);
    text->addLayout(notice);
    text->addStretch(1);
    row->addLayout(text, 1);

    auto* buttons = new QVBoxLayout;
    m_downloadButton = new QPushButton(this);
    m_cancelButton = new QPushButton(localized("VLButtonCancel"), this);
    for (QPushButton* button : {m_downloadButton, m_cancelButton}) {
        button->setMinimumWidth(120);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    row->addLayout(buttons);

    connect(m_downloadButton, &QPushButton::clicked, this, &CollectionViewItem::BeginDownload);
    connect(m_cancelButton, &QPushButton::clicked, this, &CollectionViewItem::CancelDownload);
}

// Makes the thumbnail at the first paint, so rows that are never shown do not load one.
void CollectionViewItem::paintEvent(QPaintEvent* event)
{
    if (!m_thumbnailMade) {
        // Set before loading, so an image that cannot be made is not tried again at every paint.
        m_thumbnailMade = true;
        if (m_item.image.isNull() && !m_item.thumbPath.isEmpty())
            m_item.image = ImageUtil::ContentThumbnail(m_item.thumbPath, m_item.fileType, false);
        // The longer side is fitted to the box: a 200 x 400 image becomes 48 x 96.
        if (!m_item.image.isNull())
            m_image->setPixmap(QPixmap::fromImage(
                m_item.image.scaled(kThumbnailBox, kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    QWidget::paintEvent(event);
}

// Decides whether the item counts as downloaded: its path must name a regular file that is not
// empty.
bool CollectionViewItem::hasContentFile() const
{
    if (m_item.path.isEmpty())
        return false;
    std::error_code error;
    const std::filesystem::path path(m_item.path.toStdString());
    // On failure file_size returns the largest possible value, which would pass the > 0 test, so
    // the error code is checked after it.
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0 && !error;
}

void CollectionViewItem::showProgressControls(bool shown)
{
    m_downloadButton->setVisible(!shown);
    m_cancelButton->setVisible(shown);
    m_progressBar->setVisible(shown);
    m_progressText->setVisible(shown);
}

// Puts the row into its resting look. checkContents has to come last, because it disables and
// hides the button that the lines before it show and may enable.
void CollectionViewItem::ReloadView()
{
    showProgressControls(false);
    const bool complete = hasContentFile();
    m_downloadButton->setText(localized(complete ? "VLDCInfoDownloadButton_Complete" : "VLDCInfoDownloadButton"));
    // A row that names no file has nothing to download into.
    m_downloadButton->setEnabled(!complete && !m_item.path.isEmpty());
    checkContents();
}

void CollectionViewItem::checkContents()
{
    m_noticeImage->clear();
    m_noticeImage->hide();
    m_noticeText->clear();
    m_noticeText->hide();
    // Text that is not a number is checked as type 0.
    if (!VellumUtil::isSupportedContentsType(m_item.fileType.trimmed().toInt())) {
        m_noticeImage->setPixmap(QPixmap::fromImage(ResourceImage::image(QStringLiteral("AlertCaution.png"))));
        m_noticeImage->show();
        m_noticeText->setText(localized("VLErrNotSupported"));
        m_noticeText->show();
        m_downloadButton->setEnabled(false);
        m_downloadButton->hide();
    }
}

// The button's enabled state is the only record of this, so code that changes the button also
// changes what BeginDownload accepts.
bool CollectionViewItem::isDownloadable() const
{
    return m_downloadButton->isEnabled();
}

void CollectionViewItem::BeginDownload()
{
    if (m_state != State::Idle || hasContentFile() || !isDownloadable())
        return;
    showProgressControls(true);
    m_downloadButton->setEnabled(false);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressText->clear();
    m_expectedLength = 0;
    try {
        if (m_sync) {
            m_sync->ResetSetting();
        } else {
            m_sync = std::make_shared<S3Sync>(nullptr, m_rowId, m_queue);
            // Runs on the queue's thread: a storage download is checked and moved into place there.
            m_delegate->afterFinish = [sync = m_sync.get(), id = m_rowId] {
                ContentDownload::DoAfterDownload(*sync, id);
            };
        }
        m_delegate->reset();
        // A reused S3Sync may still hold the exchange of an earlier download. If the same one, or
        // none, is there after the call, nothing was started, and that is reported as a failure.
        const auto previous = m_sync->currentExchange();
        ContentDownload::DownloadSelectedContent_V2(*m_sync, m_rowId, m_delegate.get());
        m_operation = m_sync->currentExchange();
        if (!m_operation || m_operation == previous) {
            m_operation.reset();
            throw QNException(QNExceptionName::kDesktop, 0,
                              QNBundle::mainBundle()->localizedString("VLErrDownload", std::nullopt));
        }
    } catch (const FrameworkException& error) {
        // m_state is still Idle here, so restoring the controls is enough to allow another
        // attempt.
        ReloadView();
        error.alertPanel(std::nullopt, "VellumDesktop");
        return;
    }
    // Set only once the start has succeeded; the progress handlers ignore calls in any other
    // state.
    m_state = State::Downloading;
    m_poll->start();
}

// Only requests the stop. The timer keeps running, and checkOperationEnded brings the row back to
// Idle when the operation has left the queue.
void CollectionViewItem::CancelDownload()
{
    if (m_state != State::Downloading)
        return;
    m_state = State::Cancelling;
    m_sync->SetCancel();
    showProgressControls(false);
    // Downloadable again once the operation has stopped and removed its partial file.
    m_downloadButton->setText(localized("VLDCInfoDownloadButton"));
    m_downloadButton->setEnabled(false);
    m_sync->DeleteTempFile();
    checkContents();
}

void CollectionViewItem::handleStart(double expected)
{
    if (m_state != State::Downloading)
        return;
    m_expectedLength = expected;
    if (expected > 0) {
        // Restores the percent range, which an earlier start of unknown length may have replaced
        // with 0 to 0. An expected length of 5242880 bytes shows as "0.0 Mb / 5.0 Mb".
        m_progressBar->setRange(0, 100);
        m_progressText->setText(QString::asprintf("%.1f Mb / %.1f Mb", 0.0, expected / 1024 / 1024));
    } else {
        m_progressBar->setRange(0, 0); // length unknown: a busy bar
        m_progressText->setText(QString::asprintf("%.1f Mb", 0.0));
    }
}

void CollectionViewItem::handleProgress(double expected, double received)
{
    if (m_state != State::Downloading)
        return;
    if (expected > 0) {
        // 300 of 1200 bytes give 25; the clamp holds the bar at 100 if more arrives than was
        // announced.
        const int percent = std::clamp(static_cast<int>(received / expected * 100), 0, 100);
        m_progressBar->setValue(percent);
        m_progressText->setText(QString::asprintf("%d%%", percent));
    } else {
        m_progressText->setText(QString::asprintf("%.1f Mb", received / 1024 / 1024));
    }
}

void CollectionViewItem::checkOperationEnded()
{
    // Looking up by address is reliable because m_operation still holds the object, so no new
    // operation can take its address.
    if (m_operation && m_queue->contains(m_operation.get()))
        return;
    m_poll->stop();
    m_operation.reset();
    // Remembered before the reset to Idle, because a cancelled download must not show the failure
    // notice below.
    const State ended = m_state;
    m_state = State::Idle;
    // Has to precede the notice, since checkContents clears the notice image and text.
    ReloadView();
    if (ended == State::Downloading && !hasContentFile()) {
        // Failed: the item is downloadable again and says why.
        const auto error = m_delegate->error();
        QString text = localized("VLErrDownload");
        if (error && !error->empty())
            text += '\n' + QString::fromStdString(*error);
        m_noticeImage->setPixmap(QPixmap::fromImage(ResourceImage::image(QStringLiteral("AlertCaution.png"))));
        m_noticeImage->show();
        m_noticeText->setText(text);
        m_noticeText->show();
    }
    // Emitted last, so a receiver finds the row Idle with its final controls and may start a
    // download again.
    emit downloadEnded();
}

// Lets the owner hold these objects beyond the life of the row while a cancelled operation winds
// down. Entries can be null: m_sync before the first download, m_operation whenever none is
// running.
std::vector<std::shared_ptr<void>> CollectionViewItem::keepAlive() const
{
    return {m_sync, m_delegate, m_operation};
}
