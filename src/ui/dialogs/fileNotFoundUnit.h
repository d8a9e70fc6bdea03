// Shown when an entry's command cannot be started: offers to remove the entry.
#pragma once

#include "ui/dialogs/yesNoDialog.h"

class TfileNotFoundForm : public YesNoDialog {
public:
    explicit TfileNotFoundForm(LanguageState& language);
};
