#pragma once
#include <QPointer>
#include <cstdint>

#include "common/QNProgress.h"

class LibraryCloudStatus;

// Progress of a background synchronisation onto the status bar: each new percentage is queued
// to the main thread and the worker goes on at once (the status bar never holds a run up).
// Messages are not shown: the status bar says what runs. Belongs to the thread that made it.
class StatusBarProgress final : public QNProgress::IControlImplBase {
public:
    explicit StatusBarProgress(LibraryCloudStatus* status);

    void SetPos(std::int32_t position, bool inMainThread) override;
    void SetMsg(const std::string& utf8Text, bool inMainThread) override;

private:
    QPointer<LibraryCloudStatus> m_status;
    std::int32_t m_shown = -1;
};
