#include "ui/dialogs/yesNoDialog.h"

#include "ui/mainUnit.h"

namespace {

forms::FormDef yesNoFormDef(const YesNoDialogDef& def)
{
    forms::FormDef form;
    form.name = def.name;
    form.caption = def.caption;
    form.clientWidth = def.clientWidth;
    form.clientHeight = 76;
    form.dialog = true;
    form.components = {
        {.name = def.labelName, .kind = forms::Kind::label, .left = 8, .top = 8, .width = def.clientWidth - 18,
         .height = 26, .caption = def.message, .style = SS_LEFTNOWORDWRAP},
        {.name = "buttonYes", .kind = forms::Kind::pushButton, .left = 16, .top = 42, .width = 75, .height = 25,
         .caption = "&Yes", .tabOrder = 0},
        {.name = "buttonNo", .kind = forms::Kind::pushButton, .left = 99, .top = 42, .width = 75, .height = 25,
         .caption = "&No", .tabOrder = 1},
    };
    return form;
}

} // namespace

YesNoDialog::YesNoDialog(TmainForm& mainForm, const YesNoDialogDef& def)
    : forms::Form(yesNoFormDef(def)), mainForm_(mainForm), labelName_(def.labelName)
{
    findComponent("buttonYes")->onClick = [this](forms::Component& sender) { buttonYesClick(sender); };
    findComponent("buttonNo")->onClick = [this](forms::Component& sender) { buttonNoClick(sender); };
    onShow = [this] { formShow(); };
    mainForm_.updateLanguage(*this);
}

void YesNoDialog::formShow()
{
    forms::Component& label = *findComponent(labelName_);
    forms::Component& yes = *findComponent("buttonYes");
    forms::Component& no = *findComponent("buttonNo");
    // In the window's pixels: the label measures its text in its own font,
    // the margins are the design's scaled to the window's DPI.
    label.autoSize();
    const RECT text = label.bounds();
    const int outerWidth = (text.right - text.left) + scaled(24);
    setOuterWidth(outerWidth);
    const RECT yesRect = yes.bounds(), noRect = no.bounds();
    const int yesWidth = yesRect.right - yesRect.left;
    const int gap = scaled(8);
    const int yesLeft = outerWidth / 2 - yesWidth - gap;
    yes.setBounds(yesLeft, yesRect.top, yesWidth, yesRect.bottom - yesRect.top);
    no.setBounds(yesLeft + yesWidth + gap, noRect.top, yesWidth, noRect.bottom - noRect.top);
}

// The dialog is gone before its action runs: an action that waits (the
// quiet uninstall) leaves the main window enabled and in front, where the
// user can end the wait, and a second Yes cannot start it again.
void YesNoDialog::buttonYesClick(forms::Component& sender)
{
    close(); // the modal showing ends once this handler returns
    EnableWindow(mainForm_.handle(), TRUE);
    hide();
    if (IsWindowVisible(mainForm_.handle())) SetActiveWindow(mainForm_.handle());
    if (yesAction) yesAction(sender);
}

void YesNoDialog::buttonNoClick(forms::Component&)
{
    close();
}
