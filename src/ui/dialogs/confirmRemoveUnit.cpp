/*
 * Supplies the name and texts of the question before a key is removed; YesNoDialog does everything
 * else.
 */
#include "ui/dialogs/confirmRemoveUnit.h"

TconfirmRemoveForm::TconfirmRemoveForm(LanguageState& language)
    : YesNoDialog(language,
                  {.name = "confirmRemoveForm",
                   .caption = "Remove key",
                   .labelName = "labelRemove",
                   .message = "This will not uninstall the application.\r\nAre you sure you want to do this  ?"})
{
}
