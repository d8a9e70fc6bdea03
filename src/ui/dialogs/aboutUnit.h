// The about dialog: banner, version line, author line and the maker's address.
#pragma once

#include "forms/forms.h"
#include "i18n/language.h"

class TaboutForm : public forms::Form {
public:
    explicit TaboutForm(LanguageState& language);

    void labelLinkClick(forms::Component* sender = nullptr);
};
