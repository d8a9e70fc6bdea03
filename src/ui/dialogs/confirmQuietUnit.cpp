#include "ui/dialogs/confirmQuietUnit.h"

#include "ui/mainUnit.h"

TconfirmQuietForm::TconfirmQuietForm(TmainForm& mainForm)
    : YesNoDialog(mainForm, {.name = "confirmQuietForm",
                             .caption = "Quiet uninstall",
                             .labelName = "labelQuiet",
                             .message = "WARNING : This is a quiet uninstall.\r\nAre you sure you want to do this ?"})
{
    yesAction = [this](forms::Component& sender) { mainForm_.appUninstall(&sender, "QuietUninstallString"); };
}
