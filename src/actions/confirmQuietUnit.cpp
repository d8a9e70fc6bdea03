/*
 * Builds a small confirmation form and passes it to the main form's updateLanguage.
 */
#include "actions/confirmQuietUnit.h"

#include "ui/mainUnit.h"

TconfirmQuietForm::TconfirmQuietForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "confirmQuietForm", .caption = "Confirmation", .clientWidth = 300, .clientHeight = 90}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
