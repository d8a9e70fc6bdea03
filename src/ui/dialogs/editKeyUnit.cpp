/*
 * Edits one text and closes on OK only if the caller agrees. edit() stores the text and the
 * callback, and formShow() puts the text in the box. OK and Enter both end in okEditKeyClick(),
 * which asks accept_ and fills accepted_ before closing; the other ways out leave it empty, so
 * edit() answers nothing.
 */
#include "ui/dialogs/editKeyUnit.h"

#include <utility>

using forms::Kind;

namespace {

forms::FormDef editKeyFormDef()
{
    forms::FormDef def;
    def.name = "editKeyForm";
    def.caption = "Edit key value";
    def.clientWidth = 344;
    def.clientHeight = 75;
    def.dialog = true;
    def.components = {
        {.name = "editKey", .kind = Kind::edit, .left = 8, .top = 8, .width = 326, .height = 21, .tabOrder = 0},
        {.name = "okEditKey", .kind = Kind::pushButton, .left = 96, .top = 40, .width = 75, .height = 25,
         .caption = "&OK", .tabOrder = 1},
        {.name = "cancelEditKey", .kind = Kind::pushButton, .left = 179, .top = 40, .width = 75, .height = 25,
         .caption = "&Cancel", .tabOrder = 2},
    };
    return def;
}

} // namespace

TeditKeyForm::TeditKeyForm(LanguageState& language)
    : forms::Form(editKeyFormDef()), edit_(component("editKey")), ok_(component("okEditKey"))
{
    edit_.onKeyPress = [this](forms::Component& sender, wchar_t& key) { editKeyKeyPress(sender, key); };
    edit_.onChange = [this](forms::Component& sender) { editKeyChange(sender); };
    for (forms::Component* button : {&ok_, &component("cancelEditKey")})
        button->onKeyPress = [this](forms::Component& sender, wchar_t& key) {
            echapKeyPress(sender, key);
        };
    ok_.onClick = [this](forms::Component& sender) { okEditKeyClick(&sender); };
    component("cancelEditKey").onClick = [this](forms::Component& sender) { cancelEditKeyClick(&sender); };
    onShow = [this] { formShow(); };
    updateLanguage(*this, language);
}

std::optional<std::string> TeditKeyForm::edit(const std::string& text,
                                              std::function<bool(const std::string&)> accept)
{
    text_ = text;
    accept_ = std::move(accept);
    accepted_.reset();
    showModal();
    // The callback may refer to local variables of the caller, so it is not kept beyond the call.
    accept_ = nullptr;
    return std::exchange(accepted_, std::nullopt);
}

void TeditKeyForm::formShow()
{
    edit_.setCaption(text_);
    // Sets the button for the starting text directly, so an empty value opens with OK off whether
    // or not a change notice came.
    ok_.setEnabled(!edit_.caption().empty());
    focusControl(edit_);
    // The range 0 to -1 selects the whole text, so typing replaces it.
    SendMessageW(edit_.handle(), EM_SETSEL, 0, -1);
}

void TeditKeyForm::okEditKeyClick(forms::Component*)
{
    const std::string text = edit_.caption();
    // Enter in the box gets here even while OK is disabled, so the empty text has to be turned
    // away again.
    if (text.empty() || !isModal()) return;
    if (accept_ && !accept_(text)) return; // stays open with what was typed
    accepted_ = text;
    close(forms::ModalResult::ok);
}

void TeditKeyForm::cancelEditKeyClick(forms::Component*)
{
    // The answer is taken from accepted_, not from the box, so emptying the box does not alter it.
    edit_.setCaption("");
    close(forms::ModalResult::cancel);
}

void TeditKeyForm::editKeyKeyPress(forms::Component& sender, wchar_t& key)
{
    if (key == L'\r') {
        // Cleared before the attempt, so Enter is used up even when accept_ refuses and the dialog
        // stays open.
        key = 0;
        okEditKeyClick(&sender);
    } else if (key == VK_ESCAPE) {
        key = 0;
        close();
    }
}

void TeditKeyForm::echapKeyPress(forms::Component&, wchar_t& key)
{
    if (key == VK_ESCAPE) {
        key = 0;
        close();
    }
}

void TeditKeyForm::editKeyChange(forms::Component&)
{
    ok_.setEnabled(!edit_.caption().empty());
}
