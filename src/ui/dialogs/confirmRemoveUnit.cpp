#include "ui/dialogs/confirmRemoveUnit.h"

#include "ui/mainUnit.h"

TconfirmRemoveForm::TconfirmRemoveForm(TmainForm& mainForm)
    : YesNoDialog(mainForm,
                  {.name = "confirmRemoveForm",
                   .caption = "Remove key",
                   .labelName = "labelRemove",
                   .message = "This will not uninstall the application.\r\nAre you sure you want to do this  ?"})
{
    yesAction = [this](forms::Component& sender) { mainForm_.appRemoveKey(&sender); };
}
