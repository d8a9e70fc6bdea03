/*
 * Builds the small message form and has the main form, which must outlive it, apply its language.
 */
#include "actions/fileNotFoundUnit.h"

#include "ui/mainUnit.h"

TfileNotFoundForm::TfileNotFoundForm(TmainForm& mainForm)
    : forms::Form(forms::FormDef{.name = "fileNotFoundForm", .caption = "File not found", .clientWidth = 300, .clientHeight = 90}),
      mainForm_(mainForm)
{
    mainForm_.updateLanguage(*this);
}
