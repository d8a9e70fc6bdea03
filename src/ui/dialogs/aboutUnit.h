// The about dialog: banner, version line, author line and the maker's address.
#pragma once

#include "forms/forms.h"

class TmainForm;

class TaboutForm : public forms::Form {
public:
    explicit TaboutForm(TmainForm& mainForm);

    void labelLinkClick(forms::Component* sender = nullptr);

private:
    TmainForm& mainForm_;
};
