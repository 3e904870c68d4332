/*
 * Forwards progress to a shared dialog controller, which takes care of the thread change;
 * positions go through GetRangedPos first, and without a dialog both calls do nothing.
 */
#include "platform/ProgressControl.h"

#include "platform/ProgressDialogController.h"

ProgressControl::ProgressControl(std::shared_ptr<ProgressDialogController> dialog) : m_dialog(std::move(dialog))
{ }

ProgressControl::~ProgressControl() = default;

void ProgressControl::SetPos(std::int32_t position, bool inMainThread)
{
    if (m_dialog)
        m_dialog->updateControl(std::nullopt, GetRangedPos(position), inMainThread);
}

void ProgressControl::SetMsg(const std::string& utf8Text, bool inMainThread)
{
    if (m_dialog)
        m_dialog->updateControl(utf8Text, -1, inMainThread);
}
