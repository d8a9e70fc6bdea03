#include "ui/dialogs/editKeyUnit.h"

#include "registry/entryStore.h"
#include "ui/mainUnit.h"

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

TeditKeyForm::TeditKeyForm(TmainForm& mainForm) : forms::Form(editKeyFormDef()), mainForm_(mainForm)
{
    auto& edit = *findComponent("editKey");
    edit.onKeyPress = [this](forms::Component& sender, wchar_t& key) { editKeyKeyPress(sender, key); };
    edit.onChange = [this](forms::Component& sender) { editKeyChange(sender); };
    for (const char* name : {"okEditKey", "cancelEditKey"})
        findComponent(name)->onKeyPress = [this](forms::Component& sender, wchar_t& key) {
            echapKeyPress(sender, key);
        };
    findComponent("okEditKey")->onClick = [this](forms::Component& sender) { okEditKeyClick(&sender); };
    findComponent("cancelEditKey")->onClick = [this](forms::Component& sender) { cancelEditKeyClick(&sender); };
    onShow = [this] { formShow(); };
    mainForm_.updateLanguage(*this);
}

void TeditKeyForm::formShow()
{
    auto& edit = *findComponent("editKey");
    shown_.reset();
    if (mainForm_.rows().selectedIndex() < 0 || mainForm_.currentKey.empty()) {
        editKeyName = {};
    } else {
        editKeyName = mainForm_.currentKey;
        shown_ = mainForm_.shownEntry(editKeyName);
        std::string text;
        try {
            text = getKeyValue(editKeyName, mainForm_.editValueName);
        } catch (const AppError&) {
            // A value that cannot be read as text opens empty, to be written anew.
        }
        edit.setCaption(text);
    }
    findComponent("okEditKey")->setEnabled(!edit.caption().empty());
    focusControl(edit);
    SendMessageW(edit.handle(), EM_SETSEL, 0, -1);
}

void TeditKeyForm::okEditKeyClick(forms::Component*)
{
    const std::string text = findComponent("editKey")->caption();
    if (editKeyName.empty() || text.empty()) return;
    // Written only over what the user saw when the dialog opened.
    if (shown_ && !mainForm_.stillAsShown(*shown_)) {
        cancelEditKeyClick(nullptr);
        return;
    }
    // Without its backup the value is not written: the error keeps the dialog open.
    auto backup = mainForm_.backUpBeforeChange(mainForm_.editValueName == "DisplayName" ? "rename" : "edit",
                                               editKeyName, mainForm_.editValueName);
    try {
        setKeyValue(editKeyName, mainForm_.editValueName, text);
    } catch (const EntryChangeError& error) {
        // The dialog stays open with what was typed.
        throw AppError(mainForm_.entryErrorText(error));
    }
    mainForm_.recordChange(std::move(backup));
    mainForm_.generateAppList();
    close();
}

void TeditKeyForm::cancelEditKeyClick(forms::Component*)
{
    editKeyName = {};
    findComponent("editKey")->setCaption("");
    close();
}

void TeditKeyForm::editKeyKeyPress(forms::Component& sender, wchar_t& key)
{
    if (key == L'\r') {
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
    findComponent("okEditKey")->setEnabled(!findComponent("editKey")->caption().empty());
}
