// Program entry: with arguments, the command line, which makes no window
// and waits for no other instance; without, the single-instance guard, the
// main window (the dialogs follow when first needed), the message loop, and
// the way out.
#include <windows.h>

#include "app/singleInstance.h"
#include "cli/cliRunner.h"
#include "forms/forms.h"
#include "ui/mainUnit.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (const auto arguments = commandLineArguments(); !arguments.empty()) return runCommandLine(arguments);
    auto& application = forms::Application::instance();
    application.initialize();
    InstanceClaim claim;
    if (HWND running = claim.first() ? findRunningInstance() : claim.awaitRunningInstance(10000)) {
        activateRunningInstance(running);
        return 0;
    }
    // Claimed by another copy that never showed its window: this one ends too.
    if (!claim.first()) return 0;
    {
        // The dialogs are built when first needed and go with the main
        // window.
        TmainForm mainForm;
        mainForm.buildDialogsOnFirstUse();
        mainForm.show();
        application.run();
        // The window has closed: its settings are written, then a new start
        // may show its own window at once while this one ends, which does
        // not wait for a reading stuck on the disk (see ~TmainForm).
        mainForm.saveSettings();
        claim.release();
    }
    return 0;
}
