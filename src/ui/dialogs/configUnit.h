// The settings dialog: the three options and the language.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "forms/forms.h"
#include "i18n/language.h"

// What the settings dialog hands back on OK: the options and the chosen
// language file (the one in use when none was chosen).
struct ConfigChoice {
    Settings settings;
    std::string languageFile;
};

class TconfigForm : public forms::Form {
public:
    explicit TconfigForm(LanguageState& language);

    // Shows the options as given and the language files of the language
    // folder; the choice on OK, nothing on Cancel.
    std::optional<ConfigChoice> edit(const Settings& settings);

    // File names beside the entries of comboLanguage: entry i is file i.
    std::vector<std::string> languageFileList;

    void formShow();
    void comboLanguageClick(forms::Component* sender = nullptr);
    void configOkClick(forms::Component* sender = nullptr);
    void configCancelClick(forms::Component* sender = nullptr);

private:
    std::string languageFolder() const;
    LanguageState& language_;
    // What the dialog reads and sets, resolved when it is built.
    forms::Component& saveWindowBox_;
    forms::Component& hideHotfixesBox_;
    forms::Component& editCommandsBox_;
    forms::Component& languageCombo_;
    forms::Component& authorValue_;
    forms::Component& versionValue_;
    Settings settings_;
    std::optional<ConfigChoice> choice_;
    // The list shows the single disabled entry "none": there is no folder.
    bool noLanguageFolder_ = false;
};
