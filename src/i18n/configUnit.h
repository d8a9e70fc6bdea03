// The settings dialog: options and language.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TconfigForm : public forms::Form {
public:
    explicit TconfigForm(TmainForm& mainForm);

private:
    TmainForm& mainForm_;
};
