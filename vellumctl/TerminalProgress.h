#pragma once
#include <cstdio>
#include <string>

#include "common/QNProgress.h"

// A progress bar on standard error when it is a terminal; silent otherwise.
class TerminalProgress final : public QNProgress::IControlImplBase {
public:
    explicit TerminalProgress(std::FILE* out = stderr);
    ~TerminalProgress() override;
    void SetPos(std::int32_t position, bool inMainThread) override;
    void SetMsg(const std::string& utf8Text, bool inMainThread) override;

private:
    void draw();
    std::FILE* m_out;
    bool m_enabled = false;
    bool m_drawn = false;
    std::int32_t m_position = 0;
    std::string m_message;
};
