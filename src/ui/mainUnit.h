// The main window: the application list with its filter, the entry command
// buttons, the details pane, the status bar and the two menus. It also holds
// the state that the dialogs share with it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "forms/forms.h"
#include "ui/listBoxRows.h"
#include "i18n/language.h"

class TmainForm : public forms::Form {
public:
    // Creates the window (formCreate runs inside): reads the settings, places
    // the window, applies the language and builds the list.
    TmainForm();
    // Writes the settings file (formDestroy).
    ~TmainForm() override;

    // Shared with the dialogs.
    Settings settings;
    LanguageState language;
    std::vector<std::string> keyList;
    std::string currentKey;
    bool waitingForUninstall = false;
    std::string editValueName;
    // The settings dialog's hide-hotfixes check box, once that dialog exists.
    forms::Component* configHideHotfixesBox = nullptr;
    // The dialogs, created after the main window.
    forms::Form* editKeyForm = nullptr;
    forms::Form* confirmQuietForm = nullptr;
    forms::Form* confirmRemoveForm = nullptr;
    forms::Form* fileNotFoundForm = nullptr;
    forms::Form* configForm = nullptr;
    forms::Form* aboutForm = nullptr;
    // The seven windows in the order of their creation, for a change of language.
    std::vector<forms::Form*> windows;

    void uninstallClick(forms::Component* sender);
    void modifyClick(forms::Component* sender);
    // Runs the current entry's command stored under valueName and waits until
    // the entry's key is gone or the user comes back to the main window.
    void appUninstall(forms::Component* sender, const std::string& valueName);
    // Removes the current entry's key and rebuilds the list.
    void appRemoveKey(forms::Component* sender = nullptr);
    void renameClick(forms::Component* sender);
    void menuExportListClick(forms::Component* sender);
    void componentsClick(forms::Component* sender);
    void menuEditUninstallClick(forms::Component* sender);
    void removeClick(forms::Component* sender);

    void generateAppList(forms::Component* sender = nullptr);
    void initializeItems();
    void appListBoxClick(forms::Component* sender = nullptr);
    void labelAppPublisherValueClick(forms::Component* sender = nullptr);
    void menuHideHotfixesClick(forms::Component* sender = nullptr);
    void updateLanguage(forms::Form& window) { ::updateLanguage(window, language); }
    // The menus' hide-hotfixes check marks and the edit-command items as the settings say.
    void showOptions();

    forms::Component& component(const char* name) const;
    ListBoxRows& rows() { return rows_; }

private:
    void formCreate();
    void formDestroy();
    void appListBoxDrawItem(forms::Component& sender, int index, const RECT& rect, bool selected, HDC dc);
    void appListBoxContextPopup(forms::Component& sender);
    void editFilterKeyPress(forms::Component& sender, wchar_t& key);
    void editFilterKeyUp(forms::Component& sender, WORD key);

    ListBoxRows rows_;
};

// The icon that "DisplayIcon" names, or the built-in NOICON picture when its
// file does not exist, drawn at size x size pixels. Raises "'%s' is not a
// valid integer value" for an index that is no integer.
HICON iconFromDisplayIcon(const std::string& displayIcon, int size = 32);
// "EstimatedSize" in megabytes, with the user's separators; raises the
// integer error for a text that is no integer.
std::string estimatedSizeText(const std::string& estimatedSize);
