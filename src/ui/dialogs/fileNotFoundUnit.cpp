#include "ui/dialogs/fileNotFoundUnit.h"

#include "ui/mainUnit.h"

TfileNotFoundForm::TfileNotFoundForm(TmainForm& mainForm)
    : YesNoDialog(mainForm, {.name = "fileNotFoundForm",
                             .caption = "File not found",
                             .labelName = "labelNotFound",
                             .message = "WARNING : Target file was not found.\r\n"
                                        "Do you want to remove this key from application list ?",
                             .clientWidth = 274})
{
    yesAction = [this](forms::Component& sender) { mainForm_.appRemoveKey(&sender); };
}
