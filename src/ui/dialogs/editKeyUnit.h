// The dialog that edits one value of an entry: its display name or one of
// its uninstall command lines.
#pragma once

#include <optional>
#include <string>

#include "forms/forms.h"
#include "registry/entryId.h"
#include "ui/mainUnit.h"

class TeditKeyForm : public forms::Form {
public:
    explicit TeditKeyForm(TmainForm& mainForm);

    // The entry being edited: the main window's current entry when the dialog opens.
    EntryId editKeyName;

    void formShow();
    void okEditKeyClick(forms::Component* sender = nullptr);
    void cancelEditKeyClick(forms::Component* sender = nullptr);

private:
    // What the entry held when the dialog showed: OK changes nothing else.
    std::optional<TmainForm::ShownEntry> shown_;
    void editKeyKeyPress(forms::Component& sender, wchar_t& key);
    void echapKeyPress(forms::Component& sender, wchar_t& key);
    void editKeyChange(forms::Component& sender);

    TmainForm& mainForm_;
};
