/*
 * Asks a question with two buttons and fits the window to its text. The constructor builds the
 * form from the given texts and then applies the language, so the final text length is known only
 * afterwards; formShow() therefore measures and places things at each showing. Each button closes
 * with its own result, which ask() turns into a bool.
 */
#include "ui/dialogs/yesNoDialog.h"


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

// Derived dialogs pass a temporary def, so the label's name is copied for formShow() to look it up
// later.
YesNoDialog::YesNoDialog(LanguageState& language, const YesNoDialogDef& def)
    : forms::Form(yesNoFormDef(def)), labelName_(def.labelName)
{
    component("buttonYes").onClick = [this](forms::Component& sender) { buttonYesClick(sender); };
    component("buttonNo").onClick = [this](forms::Component& sender) { buttonNoClick(sender); };
    onShow = [this] { formShow(); };
    updateLanguage(*this, language);
}

bool YesNoDialog::ask()
{
    // Any result other than yes counts as a no.
    return showModal() == forms::ModalResult::yes;
}

void YesNoDialog::formShow()
{
    forms::Component& label = component(labelName_);
    forms::Component& yes = component("buttonYes");
    forms::Component& no = component("buttonNo");
    // In the window's pixels: the label measures its text in its own font,
    // the margins are the design's scaled to the window's DPI.
    label.autoSize();
    const RECT text = label.bounds();
    const int outerWidth = (text.right - text.left) + scaled(24);
    setOuterWidth(outerWidth);
    const RECT yesRect = yes.bounds(), noRect = no.bounds();
    const int yesWidth = yesRect.right - yesRect.left;
    const int gap = scaled(8);
    // With a label 200 wide at 96 dpi the outer width is 224. A Yes button of 75 and a gap of 8
    // put Yes at 112 - 75 - 8 = 29 and No at 29 + 75 + 8 = 112, so No starts at the middle.
    const int yesLeft = outerWidth / 2 - yesWidth - gap;
    yes.setBounds(yesLeft, yesRect.top, yesWidth, yesRect.bottom - yesRect.top);
    no.setBounds(yesLeft + yesWidth + gap, noRect.top, yesWidth, noRect.bottom - noRect.top);
}

void YesNoDialog::buttonYesClick(forms::Component&)
{
    close(forms::ModalResult::yes);
}

void YesNoDialog::buttonNoClick(forms::Component&)
{
    close(forms::ModalResult::no);
}
