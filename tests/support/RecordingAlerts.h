#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/AlertPresenter.h"

// Keeps the alerts instead of showing them; worker threads may report here too. Tests install it
// with AlertPresenter::setCurrent.
class RecordingAlerts final : public AlertPresenter {
public:
    void showAlert(const std::optional<std::string>& title, const std::string& message) override;
    std::vector<std::string> messages() const;
    int count() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};
