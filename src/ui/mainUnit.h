// The main window: the application list with its filter, the entry command
// buttons, the details pane, the status bar and the two menus. It also holds
// the state that the dialogs share with it.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/backups.h"
#include "app/settings.h"
#include "forms/forms.h"
#include "registry/entryId.h"
#include "registry/registryWatch.h"
#include "ui/listBoxRows.h"
#include "i18n/language.h"

class EntryChangeError;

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
    // The entry of each row, in row order.
    std::vector<EntryId> keyList;
    // The current entry: the one the selected row shows, the details pane
    // describes and every entry command acts on. Empty while no row is
    // selected; a rebuild of the list keeps it on its row or clears it.
    EntryId currentKey;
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
    // Where the backup before each change goes, and this run's changes,
    // the last one last (backupCommands.cpp).
    BackupFolders backupFolders = defaultBackupFolders();
    std::vector<UndoStep> undoSteps;

    void uninstallClick(forms::Component* sender);
    void modifyClick(forms::Component* sender);
    // Runs the current entry's command stored under valueName and waits until
    // the entry's key is gone or the user stops waiting: a click into the
    // main window, Esc there, or closing it. Does nothing while a wait runs.
    void appUninstall(forms::Component* sender, const std::string& valueName);
    // True while appUninstall waits for an entry to go.
    bool waitRunning() const { return waitRunning_; }
    // Removes the current entry's key and rebuilds the list.
    void appRemoveKey(forms::Component* sender = nullptr);
    void renameClick(forms::Component* sender);
    void menuExportListClick(forms::Component* sender);
    void componentsClick(forms::Component* sender);
    void menuEditUninstallClick(forms::Component* sender);
    void removeClick(forms::Component* sender);
    // The backup before a change of the entry: "remove", "rename" or "edit"
    // with the value the change writes. Nothing when the change will change
    // nothing; an AppError naming the paths tried when no backup could be
    // written, in which case the change must not be made.
    std::optional<UndoStep> backUpBeforeChange(const char* action, const EntryId& entry,
                                               const std::string& valueName = {});
    // Keeps a made change for undo.
    void recordChange(std::optional<UndoStep> step);
    // An entry as the user was shown it: a confirmed change checks, at the
    // user's yes, that the entry still holds what it held then.
    struct ShownEntry {
        EntryId id;
        bool known = false; // false when it could not be read
        EntryState state;
        std::string name; // as the messages name it
    };
    ShownEntry shownEntry(const EntryId& entry) const;
    // True when the entry still holds what it held when shown; otherwise
    // says what changed and answers false: nothing may be done then.
    bool stillAsShown(const ShownEntry& shown);
    // The entry that an open confirmation asks about, from its showing to
    // its answer; its yes acts on this entry, whatever is selected by then.
    std::optional<ShownEntry> asked;
    // The entry's display name, else its key name, for the messages.
    std::string entryNameText(const EntryId& entry) const;
    void undoClick(forms::Component* sender = nullptr);
    void restoreClick(forms::Component* sender = nullptr);
    // The list read again and the entry selected, when the list shows it.
    void showEntry(const RegLocation& entry, const std::wstring& keyName);

    // Reads the registry into the snapshot and shows it (F5, after every
    // change made here, and once the registry has changed).
    void generateAppList(forms::Component* sender = nullptr);
    // Shows the snapshot with the filter and the hotfix option as they are
    // now, reading nothing from the registry.
    void showAppList();
    void initializeItems();
    // No current entry: no row selected, the pane empty, every entry command off.
    void clearCurrentEntry();
    // The text of a refused entry change, in the language of the messages.
    std::string entryErrorText(const EntryChangeError& error) const;
    void appListBoxClick(forms::Component* sender = nullptr);
    void labelAppPublisherValueClick(forms::Component* sender = nullptr);
    void menuHideHotfixesClick(forms::Component* sender = nullptr);
    void updateLanguage(forms::Form& window) { ::updateLanguage(window, language); }
    // The menus' hide-hotfixes check marks and the edit-command items as the settings say.
    void showOptions();

    forms::Component& component(const char* name) const;
    ListBoxRows& rows() { return rows_; }

protected:
    // Answers the registered message "VarnoletRegistryCalls" with the number
    // of registry calls made so far (its low bits), for a look from outside.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Raises the key-name error when the current entry's key name cannot be
    // addressed: no command may act on such an entry.
    void requireAddressableEntry() const;
    // The current entry's key name and place in the details pane.
    void showEntryPlace();
    // One value of the current entry's pane; a value that cannot be read
    // gives "", so that it leaves its own field empty and no other.
    static std::string paneValue(const EntryId& entry, const char* valueName);
    // A flag of the entry such as NoModify: set when it reads as a number other than 0.
    static bool entryFlag(const EntryId& entry, const char* valueName);
    void formCreate();
    void formDestroy();
    void appListBoxDrawItem(forms::Component& sender, int index, const RECT& rect, bool selected, HDC dc);
    void appListBoxContextPopup(forms::Component& sender);
    void editFilterKeyPress(forms::Component& sender, wchar_t& key);
    void editFilterKeyUp(forms::Component& sender, WORD key);
    bool waitForEntryToGo(const EntryId& launched, bool keyPresent, bool modifying);
    // Shows a confirmation about the entry, which its yes acts on.
    void confirm(forms::Form* dialog, const EntryId& entry);
    // The pane's values of the current entry, read again; the controls
    // are set only where the values changed since the last reading.
    void showPane(bool force);
    void processWaitMessages();

    // Asks for change notification on every place and the Installer's
    // products, once; a key that does not exist yet is asked for again.
    void watchRegistry();
    // A watched key changed: a re-read once the burst of changes settles.
    void registryChanged();

    ListBoxRows rows_;
    AppSnapshot snapshot_;
    struct Watch {
        std::unique_ptr<RegistryWatch> registry;
        bool armed = false;
    };
    std::vector<Watch> watches_;
    HANDLE settleTimer_ = nullptr;
    static constexpr ULONGLONG settleMilliseconds = 250;
    ULONGLONG burstStart_ = 0, changeDue_ = 0;
    bool waitRunning_ = false;
    // No entry in the details pane and every entry command off.
    bool paneEmpty_ = false;
    // What the pane shows of the current entry, to tell a change on a re-read.
    std::vector<std::string> paneValues_;
    // The list's status text, shown again when a wait ends.
    std::string listStatus_;
};

// The icon that "DisplayIcon" names, or the built-in NOICON picture when its
// file does not exist, drawn at size x size pixels. No icon for a path that
// is not looked at (a network path or a device) and for the index -1. Raises
// "'%s' is not a valid integer value" for an index that is no integer.
HICON iconFromDisplayIcon(const std::string& displayIcon, int size = 32);
// "EstimatedSize" in megabytes, with the user's separators; raises the
// integer error for a text that is no integer.
std::string estimatedSizeText(const std::string& estimatedSize);
