#pragma once
#include "common/AlertPresenter.h"

// Shows alerts as modal message boxes on the main thread; a worker thread that shows one waits
// until the user has dismissed it. Install it with AlertPresenter::setCurrent once the
// QApplication exists.
class WidgetAlertPresenter final : public AlertPresenter {
public:
    void showAlert(const std::optional<std::string>& title, const std::string& message) override;
};
