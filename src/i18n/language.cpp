/*
 * Reads an INI language file and puts its label texts on one window, matching keys to component
 * names. Captions change at once, while messages go into the state that the windows share. Each
 * window needs its own call, and every call starts the messages afresh.
 */
#include "i18n/language.h"

#include <windows.h>

#include "base/files.h"
#include "base/iniFile.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "forms/forms.h"

void updateLanguage(forms::Form& window, LanguageState& state)
{
    // Done before the early returns, so that a default, rejected or missing file leaves no
    // messages from the language used before.
    state.messages.reset();
    if (state.languageFile == "default") return;
    // Only a file of the languages folder itself: a path elsewhere is ignored.
    if (!isPlainFileName(state.languageFile)) return;
    const std::string path = state.folder + state.languageFile;
    if (!fileExists(path)) return;

    const IniFile file(path);
    state.languageAuthor = file.readString("main", "author", "");
    state.languageVersion = file.readString("main", "version", "");

    for (const auto& [key, value] : file.readSection("labels")) {
        if (value.empty()) continue;
        if (key == window.name()) {
            window.setTitle(value);
            continue;
        }
        forms::Component* component = window.findComponent(key);
        if (!component) continue;
        switch (component->kind()) {
        case forms::Kind::label:
            // A backslash and n written in the file become a real line break, so One\nTwo shows on
            // two lines.
            component->setCaption(replaceFirst("\\n", "\r\n", value));
            break;
        case forms::Kind::pushButton:
        case forms::Kind::groupBox:
        case forms::Kind::checkBox:
        case forms::Kind::menuItem:
            component->setCaption(value);
            break;
        default:
            break;
        }
    }

    for (const auto& [key, value] : file.readSection("messages"))
        if (!value.empty()) state.messages.set(key, value);
}
