/*
 * Builds a 300 by 250 form and hands it to the main form for translation.
 */
#include "i18n/aboutUnit.h"

#include "ui/mainUnit.h"

TaboutForm::TaboutForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "aboutForm", .caption = "About", .clientWidth = 300, .clientHeight = 250}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
