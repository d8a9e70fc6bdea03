// Asks before a quiet uninstall.
#pragma once

#include "ui/dialogs/yesNoDialog.h"

class TconfirmQuietForm : public YesNoDialog {
public:
    explicit TconfirmQuietForm(LanguageState& language);
};
