#pragma once
#include <memory>

#include "common/QNProgress.h"

class ProgressDialogController;

// Progress reporting onto the progress dialog from a worker that must never wait for the main
// thread (one the main thread itself may wait for, such as the update worker at quit): each
// update is queued to the main thread and the worker goes on at once. The in-main-thread flag
// is therefore not needed and ignored. Belongs to the thread that made it.
class QueuedProgressControl final : public QNProgress::IControlImplBase {
public:
    explicit QueuedProgressControl(std::shared_ptr<ProgressDialogController> dialog);

    void SetPos(std::int32_t position, bool inMainThread) override;
    void SetMsg(const std::string& utf8Text, bool inMainThread) override;

private:
    void post(const QNProgress::UpdateRecord& record);

    std::shared_ptr<ProgressDialogController> m_dialog;
};
