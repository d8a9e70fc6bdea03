/*
 * Supplies the name and texts of the quiet uninstall warning; YesNoDialog does the layout, the
 * asking and the answer.
 */
#include "ui/dialogs/confirmQuietUnit.h"

TconfirmQuietForm::TconfirmQuietForm(LanguageState& language)
    : YesNoDialog(language, {.name = "confirmQuietForm",
                             .caption = "Quiet uninstall",
                             .labelName = "labelQuiet",
                             .message = "WARNING : This is a quiet uninstall.\r\nAre you sure you want to do this ?"})
{
}
