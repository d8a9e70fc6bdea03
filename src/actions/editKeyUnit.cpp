/*
 * Builds the small edit form and passes it to the main form's updateLanguage.
 */
#include "actions/editKeyUnit.h"

#include "ui/mainUnit.h"

TeditKeyForm::TeditKeyForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "editKeyForm", .caption = "Edit", .clientWidth = 330, .clientHeight = 90}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
