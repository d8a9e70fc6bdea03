// Asks before an entry's key is removed from the registry.
#pragma once

#include "ui/dialogs/yesNoDialog.h"

class TconfirmRemoveForm : public YesNoDialog {
public:
    explicit TconfirmRemoveForm(LanguageState& language);
};
