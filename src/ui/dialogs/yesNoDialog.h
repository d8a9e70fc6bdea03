// The layout and behaviour shared by the three yes/no dialogs: a two-line
// message, Yes closing the dialog and then running its action, No closing.
#pragma once

#include <functional>
#include <string>

#include "forms/forms.h"

class TmainForm;

struct YesNoDialogDef {
    std::string name;
    std::string caption;
    std::string labelName;
    std::string message;
    int clientWidth = 194;
};

class YesNoDialog : public forms::Form {
public:
    YesNoDialog(TmainForm& mainForm, const YesNoDialogDef& def);

    // What Yes does once the dialog has closed.
    std::function<void(forms::Component& sender)> yesAction;

    // The show-time layout: the label sized to its text, the dialog's outer
    // width 24 more, the buttons around the middle of the outer width.
    void formShow();

protected:
    TmainForm& mainForm_;

private:
    void buttonYesClick(forms::Component& sender);
    void buttonNoClick(forms::Component& sender);
    std::string labelName_;
};
