/*
 * Maps an operation's own 0-100 positions onto the part of the whole that its caller has set
 * aside, and forwards progress texts to a control that may be null. PushRange and PopRange have to
 * be paired, so that a step leaves its caller's range as it found it.
 */
#include "common/QNProgress.h"

#include "common/QNBundle.h"

namespace QNProgress {

void IControlImplBase::PushRange(std::int32_t from, std::int32_t to)
{
    m_stack.push_back(m_range);
    // Both ends are worked out from the old range: in 20-60, pushing 50-100 gives 20 + 50 * 40 /
    // 100 = 40 to 60, where position 50 then lands on 50.
    const std::int32_t c = m_range.start;
    const std::int32_t d = m_range.end;
    m_range.start = c + (from * (d - c)) / 100;
    m_range.end = c + (to * (d - c)) / 100;
}

void IControlImplBase::PopRange()
{
    if (m_stack.empty())
        return;
    m_range = m_stack.back();
    m_stack.pop_back();
}

std::int32_t IControlImplBase::GetRangedPos(std::int32_t position) const
{
    return m_range.start + (position * (m_range.end - m_range.start)) / 100;
}

UpdateRecord UpdateRecord::make(const std::optional<std::string>& message, std::int32_t position)
{
    UpdateRecord record;
    record.message = message;
    if (position >= 0)
        record.position = position;
    return record;
}

} // namespace QNProgress

namespace VellumUtil {

void ProgressUpdate(QNProgress::IControl* control, std::int32_t position, const std::string& messageKey,
                    bool inMainThread)
{
    if (!control)
        return;
    control->Set(position, QNBundle::mainBundle()->localizedString(messageKey, std::nullopt), inMainThread);
}

void ProgressUpdateWithCustomMsg(QNProgress::IControl* control, std::int32_t position, const std::string& message,
                                 bool inMainThread)
{
    if (!control)
        return;
    control->Set(position, message, inMainThread);
}

} // namespace VellumUtil
