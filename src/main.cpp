// Program entry: the single-instance guard, the seven windows in their
// order, the message loop, and the way out.
#include <windows.h>

#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "app/singleInstance.h"
#include "forms/forms.h"
#include "ui/dialogs/aboutUnit.h"
#include "ui/dialogs/configUnit.h"
#include "ui/mainUnit.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    auto& application = forms::Application::instance();
    application.initialize();
    const InstanceClaim claim;
    if (HWND running = claim.first() ? findRunningInstance() : awaitRunningInstance(10000)) {
        activateRunningInstance(running);
        return 0;
    }
    // Claimed by another copy that never showed its window: this one ends too.
    if (!claim.first()) return 0;
    {
        // Destroyed in reverse order: the about dialog first, the main window
        // last, which writes the settings file as it goes.
        TmainForm mainForm;
        mainForm.show();
        TeditKeyForm editKeyForm(mainForm);
        TconfigForm configForm(mainForm);
        TconfirmQuietForm confirmQuietForm(mainForm);
        TconfirmRemoveForm confirmRemoveForm(mainForm);
        TfileNotFoundForm fileNotFoundForm(mainForm);
        TaboutForm aboutForm(mainForm);
        mainForm.editKeyForm = &editKeyForm;
        mainForm.confirmQuietForm = &confirmQuietForm;
        mainForm.confirmRemoveForm = &confirmRemoveForm;
        mainForm.fileNotFoundForm = &fileNotFoundForm;
        mainForm.configForm = &configForm;
        mainForm.aboutForm = &aboutForm;
        mainForm.windows = {&mainForm,          &editKeyForm,      &configForm, &confirmQuietForm,
                            &confirmRemoveForm, &fileNotFoundForm, &aboutForm};
        application.run();
    }
    return 0;
}
