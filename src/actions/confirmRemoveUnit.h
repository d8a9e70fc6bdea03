// Asks before an entry is removed from the registry.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TconfirmRemoveForm : public forms::Form {
public:
    explicit TconfirmRemoveForm(TmainForm& mainForm);

private:
    TmainForm& mainForm_;
};
