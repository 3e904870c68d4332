/*
 * Keeps the process-wide alert presenter behind a mutex, making the standard-error one on first
 * demand, and writes that one's alerts.
 */
#include "common/AlertPresenter.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<AlertPresenter> g_current;
} // namespace

std::shared_ptr<AlertPresenter> AlertPresenter::current()
{
    std::lock_guard lock(g_mutex);
    if (!g_current)
        g_current = std::make_shared<StderrAlertPresenter>();
    return g_current;
}

void AlertPresenter::setCurrent(std::shared_ptr<AlertPresenter> presenter)
{
    std::lock_guard lock(g_mutex);
    // Setting null brings the default back, since the next current() finds nothing and makes a new
    // standard-error presenter.
    g_current = std::move(presenter);
}

void StderrAlertPresenter::showAlert(const std::optional<std::string>& title, const std::string& message)
{
    // Written with fputs so that percent signs in the message are shown as they are.
    if (title && !title->empty()) {
        std::fputs(title->c_str(), stderr);
        std::fputs(": ", stderr);
    }
    std::fputs(message.c_str(), stderr);
    if (message.empty() || message.back() != '\n')
        std::fputc('\n', stderr);
}
