// The dialog that edits an entry's name or command line.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TeditKeyForm : public forms::Form {
public:
    explicit TeditKeyForm(TmainForm& mainForm);

private:
    TmainForm& mainForm_;
};
