/*
 * Keeps the auto-save choice, and whether to ask for it, as "0" and "1" strings in the
 * configuration file.
 */
#include "library/AutoSaveSettings.h"

#include "common/VellumConfigFile.h"

bool AutoSaveSettings::ShouldAsk()
{
    const VellumConfigFile config;
    if (!config.GetConfigInfo("dl_autosave"))
        config.SetConfigInfo("dl_autosave", "0");
    auto ask = config.GetConfigInfo("msgflag_autosave");
    if (!ask) {
        config.SetConfigInfo("msgflag_autosave", "1");
        ask = "1";
    }
    return *ask == "1";
}

void AutoSaveSettings::ApplyAnswer(int returnCode, bool notShowAgain)
{
    const VellumConfigFile config;
    // The answer is stored even if the question will be asked again; "msgflag_autosave" changes
    // here only when `notShowAgain` is set.
    config.SetConfigInfo("dl_autosave", returnCode == 0 ? "1" : "0");
    if (notShowAgain)
        config.SetConfigInfo("msgflag_autosave", "0");
}

bool AutoSaveSettings::IsAutoSaveOn()
{
    return VellumConfigFile().GetConfigInfo("dl_autosave").value_or("0") == "1";
}
