/*
 * Builds a 330 by 270 form, which the main form translates before construction ends.
 */
#include "i18n/configUnit.h"

#include "ui/mainUnit.h"

TconfigForm::TconfigForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "configForm", .caption = "Settings", .clientWidth = 330, .clientHeight = 270}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
