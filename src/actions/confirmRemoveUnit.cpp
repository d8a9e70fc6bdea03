/*
 * Builds the confirmation form for a removal and passes it to the main form's updateLanguage.
 */
#include "actions/confirmRemoveUnit.h"

#include "ui/mainUnit.h"

TconfirmRemoveForm::TconfirmRemoveForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "confirmRemoveForm", .caption = "Confirmation", .clientWidth = 300, .clientHeight = 90}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
