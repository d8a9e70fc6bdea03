// Applying a language file to a window: its title, the captions of its
// labels, push buttons, group boxes, check boxes and menu items, and the
// run-time messages.
#pragma once

#include <string>

#include "app/messageTable.h"

namespace forms {
class Form;
}

// What the language files act on, shared by every window.
struct LanguageState {
    // The folder of the language files, with its trailing backslash.
    std::string folder;
    // The file in use; "default" (exact case) means the built-in texts.
    std::string languageFile = "english.lng";
    MessageTable messages;
    // Of the last file applied; kept when no file is read.
    std::string languageAuthor;
    std::string languageVersion;
};

// Resets the messages, then applies the current language file, if there is
// one, to the window. Reports nothing: whatever is missing stays as it was.
void updateLanguage(forms::Form& window, LanguageState& state);
