#pragma once

// The settings behind the auto-save question after a content file was added: "dl_autosave"
// ("1": save to the web library at once) and "msgflag_autosave" ("1": ask next time).
class AutoSaveSettings final {
public:
    // Writes the defaults of the absent settings ("dl_autosave" "0", "msgflag_autosave" "1");
    // true when the question is to be asked.
    static bool ShouldAsk();
    // The question's answer: code 0 (OK) switches auto-save on, any other code off; "do not
    // show again" stops the question.
    static void ApplyAnswer(int returnCode, bool notShowAgain);
    // True when a synchronisation is to follow the added file.
    static bool IsAutoSaveOn();
};
