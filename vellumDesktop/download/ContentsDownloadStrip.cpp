/*
 * Shows one running download as a row of title, progress bar and cancel button. The constructor
 * looks up the file path and title, builds the widgets and ties the delegate's start and progress
 * callbacks to them. PrepareSync supplies the object through which both the cancel button and the
 * destructor stop the transfer. ReloadView ends the strip's life.
 */
#include "download/ContentsDownloadStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "library/ContentsReader.h"
#include "download/MainThreadOperationDelegate.h"
#include "common/QNBundle.h"
#include "sync/S3Sync.h"

ContentsDownloadStrip::ContentsDownloadStrip(std::int32_t rowId, QWidget* parent) : QWidget(parent), m_rowId(rowId)
{
    QString title;
    {
        ContentsReader reader;
        if (const auto row = reader.contentsOf(rowId); row && row->file_name && !row->file_name->empty())
            m_path = ContentsReader::contentsFilePath(row->file_name);
        if (const auto info = reader.infoOf(rowId))
            title = QString::fromStdString(info->title.value_or(""));
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_titleText = new QLabel(title, this);
    m_titleText->setTextFormat(Qt::PlainText);
    m_progressBar = new QProgressBar(this);
    // The storage fetch reports no progress of its own: a busy bar until it does.
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    m_cancelButton = new QPushButton(
        QString::fromStdString(QNBundle::mainBundle()->localizedString("VLButtonCancel", std::nullopt)), this);
    m_cancelButton->hide();
    layout->addWidget(m_titleText, 1);
    layout->addWidget(m_progressBar, 1);
    layout->addWidget(m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, &ContentsDownloadStrip::CancelDownload);

    m_delegate = std::make_shared<MainThreadOperationDelegate>(this);
    // A positive expected length turns the busy bar into a 0 to 100 bar; with an unknown length it
    // stays busy.
    m_delegate->onStart = [this](double expected) {
        if (expected > 0)
            m_progressBar->setRange(0, 100);
        m_progressBar->show();
    };
    m_delegate->onProgress = [this](double expected, double received) {
        if (expected <= 0)
            return;
        // With 2000 expected and 500 received this gives 25; 2500 received would give 125 and is
        // held at 100. The number then replaces the title.
        const int percent = std::clamp(static_cast<int>(received / expected * 100), 0, 100);
        m_progressBar->setValue(percent);
        m_titleText->setText(QString::asprintf("%d", percent));
    };
}

ContentsDownloadStrip::~ContentsDownloadStrip()
{
    // The worker may still share the sync object, so the flag is set here and nothing waits for
    // it.
    if (m_sync)
        m_sync->SetCancel();
}

bool ContentsDownloadStrip::hasContentFile() const
{
    std::error_code error;
    return !m_path.empty() && std::filesystem::is_regular_file(m_path, error) &&
           std::filesystem::file_size(m_path, error) > 0 && !error;
}

std::shared_ptr<S3Sync> ContentsDownloadStrip::PrepareSync()
{
    if (m_sync)
        m_sync->ResetSetting();
    else
        m_sync = std::make_shared<S3Sync>(nullptr);
    return m_sync;
}

void ContentsDownloadStrip::SetCancelBtnTransparent(bool transparent)
{
    m_cancelButton->setVisible(!transparent);
}

void ContentsDownloadStrip::CancelDownload()
{
    if (m_sync)
        m_sync->SetCancel();
    // A second click would add nothing; the button is not enabled again here.
    m_cancelButton->setEnabled(false);
}

void ContentsDownloadStrip::ReloadView()
{
    hide();
    if (m_reload)
        m_reload();
    // Deletion waits for the event loop, so the strip is still valid while the callback and the
    // caller finish.
    deleteLater();
}
