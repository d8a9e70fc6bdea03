// Asks before a quiet uninstall; Yes closes the dialog, then runs it and
// returns when its wait ends.
#pragma once

#include "ui/dialogs/yesNoDialog.h"

class TconfirmQuietForm : public YesNoDialog {
public:
    explicit TconfirmQuietForm(TmainForm& mainForm);
};
