/*
 * Shows progress in a dialog whose widgets are touched only on the thread the controller lives on.
 * updateControl applies an update at once on that thread; from another thread it merges the update
 * into m_pending under m_pendingMutex. A posted call, or a blocking one when the caller asks for
 * it, then runs applyPending, which takes the merged record and writes it to the widgets.
 */
#include "platform/ProgressDialogController.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include "platform/MainThreadDispatcher.h"
#include "common/QNBundle.h"
#include "common/StringResource.h"
#include "ui_ProgressDialog.h"

// Counts updates that reached applyUpdate on the wrong thread; atomic because such calls can come
// from several threads at once.
std::atomic<int> ProgressDialogController::s_offThreadUpdates{0};

ProgressDialogController::ProgressDialogController(QObject* parent)
    : QObject(parent), m_window(std::make_unique<QDialog>()), m_ui(std::make_unique<Ui::ProgressDialog>())
{
    m_ui->setupUi(m_window.get());
    m_window->setWindowTitle(QString::fromStdString(StringResource::getAppName()));
    const auto localized = [](const char* key) {
        return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
    };
    m_ui->_buttonOK->setText(localized("VLButtonOK"));
    m_ui->_buttonCancel->setText(localized("VLButtonCancel"));
}

ProgressDialogController::~ProgressDialogController() = default;

// The custom deleter is why instances should be made here: any thread may drop the last reference,
// but the widgets have to be destroyed on their own.
std::shared_ptr<ProgressDialogController> ProgressDialogController::create()
{
    return std::shared_ptr<ProgressDialogController>(new ProgressDialogController,
                                                     [](ProgressDialogController* dialog) {
                                                         QCoreApplication* app = QCoreApplication::instance();
                                                         if (!app || dialog->onGuiThread()) {
                                                             delete dialog;
                                                             return;
                                                         }
                                                         // A worker held the last reference: its widgets go on the thread that owns them.
                                                         QMetaObject::invokeMethod(
                                                             app, [dialog] { delete dialog; }, Qt::QueuedConnection);
                                                     });
}

QProgressBar* ProgressDialogController::progress() const
{
    return m_ui->progress;
}

QLabel* ProgressDialogController::textField() const
{
    return m_ui->textField;
}

QPushButton* ProgressDialogController::buttonOK() const
{
    return m_ui->_buttonOK;
}

QPushButton* ProgressDialogController::buttonCancel() const
{
    return m_ui->_buttonCancel;
}

bool ProgressDialogController::onGuiThread() const
{
    return QThread::currentThread() == thread();
}

// With inMainThread set, a worker blocks until the pending record has been applied; otherwise it
// returns right after queueing. On the controller's own thread the flag makes no difference.
void ProgressDialogController::updateControl(const std::optional<std::string>& message, std::int32_t position,
                                             bool inMainThread)
{
    const QNProgress::UpdateRecord record = QNProgress::UpdateRecord::make(message, position);
    if (record.empty())
        return;
    if (onGuiThread()) {
        applyUpdate(record);
        return;
    }
    queue(record);
    if (inMainThread)
        MainThreadDispatcher::performAndWait([this] { applyPending(); });
}

// Newer fields replace older ones and absent fields keep what is waiting: a pending message "A"
// with position 10, followed by position 20 alone, becomes "A" with 20. Intermediate positions may
// therefore never be shown.
void ProgressDialogController::queue(const QNProgress::UpdateRecord& record)
{
    bool post = false;
    {
        std::lock_guard lock(m_pendingMutex);
        if (record.message)
            m_pending.message = record.message;
        if (record.position)
            m_pending.position = record.position;
        // Flag and record change under the same lock, so of two workers arriving together only one
        // posts.
        post = !m_flushPosted;
        m_flushPosted = true;
    }
    // One hand-over at a time: what arrives meanwhile is merged into it. A controller destroyed
    // before the hand-over runs takes it with it.
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { applyPending(); }, Qt::QueuedConnection);
}

void ProgressDialogController::applyPending()
{
    QNProgress::UpdateRecord record;
    {
        std::lock_guard lock(m_pendingMutex);
        record = std::move(m_pending);
        // Moving from an optional leaves it engaged, so without this reset old fields would turn
        // up again in the next record.
        m_pending = {};
        // Cleared together with taking the record: an update that arrives after the lock is
        // released posts a new hand-over and is not left waiting.
        m_flushPosted = false;
    }
    // The record is empty when a blocking caller has already drained it before the posted call
    // ran.
    if (!record.empty())
        applyUpdate(record);
}

// Off the owning thread the record goes back into the queue, so the update is delayed and the
// widgets stay untouched.
void ProgressDialogController::applyUpdate(const QNProgress::UpdateRecord& record)
{
    if (!onGuiThread()) {
        ++s_offThreadUpdates;
        qCritical("ProgressDialogController: an update reached the widgets off the GUI thread");
        queue(record);
        return;
    }
    if (record.message)
        m_ui->textField->setText(QString::fromStdString(*record.message));
    if (record.position)
        m_ui->progress->setValue(*record.position);
}

void ProgressDialogController::showWindow()
{
    // Changing a window flag hides a visible window, so this has to come before show.
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_window->show();
    m_window->raise();
}

void ProgressDialogController::close()
{
    m_window->close();
}
