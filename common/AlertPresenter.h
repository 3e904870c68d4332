#pragma once
#include <memory>
#include <optional>
#include <string>

// Where alerts go. The desktop application installs one that shows a modal alert on the main
// thread (and blocks a calling worker until it is dismissed); command-line programs use the
// standard-error presenter, which is also the default.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows one alert with a title (none when nullopt), a plain-text message and an OK button;
    // returns when it has been dismissed.
    virtual void showAlert(const std::optional<std::string>& title, const std::string& message) = 0;

    static std::shared_ptr<AlertPresenter> current();
    static void setCurrent(std::shared_ptr<AlertPresenter> presenter);
};

// Writes "<title>: <message>" to standard error.
class StderrAlertPresenter final : public AlertPresenter {
public:
    void showAlert(const std::optional<std::string>& title, const std::string& message) override;
};
