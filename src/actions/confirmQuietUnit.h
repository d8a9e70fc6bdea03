// Asks before a quiet uninstall.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TconfirmQuietForm : public forms::Form {
public:
    explicit TconfirmQuietForm(TmainForm& mainForm);

private:
    TmainForm& mainForm_;
};
