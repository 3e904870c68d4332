/*
 * Redraws one progress line in place whenever the position or the message changes, and writes
 * nothing when the stream is not a terminal.
 */
#include "vellumctl/TerminalProgress.h"

#include <algorithm>
#include <unistd.h>

#include "vellumctl/TerminalText.h"

TerminalProgress::TerminalProgress(std::FILE* out) : m_out(out), m_enabled(::isatty(::fileno(out)) == 1)
{ }

TerminalProgress::~TerminalProgress()
{
    // Without a drawn bar there is no open line to end.
    if (m_drawn)
        std::fputc('\n', m_out);
}

void TerminalProgress::SetPos(std::int32_t position, bool)
{
    m_position = GetRangedPos(position);
    draw();
}

void TerminalProgress::SetMsg(const std::string& utf8Text, bool)
{
    m_message = TerminalText::Printable(utf8Text);
    draw();
}

void TerminalProgress::draw()
{
    if (!m_enabled)
        return;
    const int width = 30;
    // At 50 percent 15 of the 30 cells are filled; the clamp keeps both string lengths from going
    // negative.
    const int filled = std::max(0, std::min(width, m_position * width / 100));
    // Returns to the line's start and erases it, so a shorter message leaves no remains.
    std::fprintf(m_out, "\r\033[K[%s%s] %3d%% %s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), m_position, m_message.c_str());
    std::fflush(m_out);
    m_drawn = true;
}
