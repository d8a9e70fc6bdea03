/*
 * Gives YesNoDialog its texts and a design width of 274 instead of 194, which makes the label 256
 * wide until formShow() measures it.
 */
#include "ui/dialogs/fileNotFoundUnit.h"

TfileNotFoundForm::TfileNotFoundForm(LanguageState& language)
    : YesNoDialog(language, {.name = "fileNotFoundForm",
                             .caption = "File not found",
                             .labelName = "labelNotFound",
                             .message = "WARNING : Target file was not found.\r\n"
                                        "Do you want to remove this key from application list ?",
                             .clientWidth = 274})
{
}
