// The layout and behaviour shared by the three yes/no dialogs: a two-line
// message; ask() shows it and answers whether the user said yes.
#pragma once

#include <string>

#include "forms/forms.h"
#include "i18n/language.h"

struct YesNoDialogDef {
    std::string name;
    std::string caption;
    std::string labelName;
    std::string message;
    int clientWidth = 194;
};

class YesNoDialog : public forms::Form {
public:
    YesNoDialog(LanguageState& language, const YesNoDialogDef& def);

    // Shows the question; true for Yes. The dialog is gone when it answers,
    // so that what Yes starts (a wait, say) has the main window in front.
    bool ask();

    // The show-time layout: the label sized to its text, the dialog's outer
    // width 24 more, the buttons around the middle of the outer width.
    void formShow();

private:
    void buttonYesClick(forms::Component& sender);
    void buttonNoClick(forms::Component& sender);
    std::string labelName_;
};
