// The about dialog.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TaboutForm : public forms::Form {
public:
    explicit TaboutForm(TmainForm& mainForm);

private:
    // Held by reference, not owned: the main form must outlive its use here.
    TmainForm& mainForm_;
};
