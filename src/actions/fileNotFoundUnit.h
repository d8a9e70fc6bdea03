// Offers to remove an entry whose command cannot be started.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TfileNotFoundForm : public forms::Form {
public:
    explicit TfileNotFoundForm(TmainForm& mainForm);

private:
    TmainForm& mainForm_;
};
