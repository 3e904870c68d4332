#pragma once
#include <memory>

#include "common/QNProgress.h"

class ProgressDialogController;

// Progress reporting onto the progress dialog. Belongs to the thread that made it (its range
// stack is not shared); positions are mapped through the current range before they are shown.
class ProgressControl final : public QNProgress::IControlImplBase {
public:
    explicit ProgressControl(std::shared_ptr<ProgressDialogController> dialog);
    ~ProgressControl() override;

    void SetPos(std::int32_t position, bool inMainThread) override;
    void SetMsg(const std::string& utf8Text, bool inMainThread) override;

private:
    std::shared_ptr<ProgressDialogController> m_dialog;
};
