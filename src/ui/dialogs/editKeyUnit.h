// The dialog that edits one value of an entry: its display name or one of
// its uninstall command lines. It is given the text and hands back the
// typed one; the main window makes the change.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/forms.h"
#include "i18n/language.h"

class TeditKeyForm : public forms::Form {
public:
    explicit TeditKeyForm(LanguageState& language);

    // Shows the text, selected. OK hands the typed text (never empty) to
    // accept, which answers whether the dialog may close: false keeps it
    // open with what was typed. Answers the accepted text; nothing when
    // the user cancelled.
    std::optional<std::string> edit(const std::string& text, std::function<bool(const std::string&)> accept);

    void formShow();
    void okEditKeyClick(forms::Component* sender = nullptr);
    void cancelEditKeyClick(forms::Component* sender = nullptr);

private:
    void editKeyKeyPress(forms::Component& sender, wchar_t& key);
    void echapKeyPress(forms::Component& sender, wchar_t& key);
    void editKeyChange(forms::Component& sender);

    forms::Component& edit_;
    forms::Component& ok_;
    std::string text_;
    std::function<bool(const std::string&)> accept_;
    std::optional<std::string> accepted_;
};
