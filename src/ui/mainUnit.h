// The main window: the application list with its filter, the entry command
// buttons, the details pane, the status bar and the two menus.
//
// It draws a model: the snapshot of the entries read at the last refresh and
// the rows it shows (indices into the snapshot, in row order), the current
// entry, one command state from which every button and menu item is set,
// and the wait for a launched command. Every change of an entry goes
// through runChange (backup, check, change, undo step, refresh). The
// dialogs are handed values and hand back a result; the window acts on it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/backups.h"
#include "app/settings.h"
#include "forms/forms.h"
#include "i18n/language.h"
#include "registry/appSnapshot.h"
#include "registry/entryId.h"
#include "registry/entryState.h"
#include "registry/registryWatch.h"
#include "registry/snapshotReader.h"
#include "ui/commandState.h"
#include "ui/dialogSlot.h"
#include "ui/listBoxRows.h"

class TeditKeyForm;
class TconfigForm;
class TaboutForm;
class YesNoDialog;

class TmainForm : public forms::Form {
public:
    // Creates the window (formCreate runs inside): reads the settings, places
    // the window, applies the language and builds the list.
    TmainForm();
    // Writes the settings file (formDestroy) unless saveSettings did, and
    // stops the reading under way: one that does not end at once (a look
    // at a hung drive) is left to the process's end, writing nothing.
    ~TmainForm() override;
    // Writes the settings file now, once the window has closed.
    void saveSettings();

    Settings settings;
    LanguageState language;
    // The current entry: the one the selected row shows, the details pane
    // describes and every entry command acts on. Empty while no row is
    // selected; a rebuild of the list keeps it on its row or clears it.
    EntryId currentKey;
    // The value that the edit dialog edits: "DisplayName" for a rename, or
    // one of the two uninstall commands.
    std::string editValueName;
    // The windows built so far, in the order of their creation, for a
    // change of language.
    std::vector<forms::Form*> windows;
    // The dialogs, each built when it is first needed.
    DialogSlot<TeditKeyForm> editKeyForm;
    DialogSlot<YesNoDialog> confirmQuietForm;
    DialogSlot<YesNoDialog> confirmRemoveForm;
    DialogSlot<YesNoDialog> fileNotFoundForm;
    DialogSlot<TconfigForm> configForm;
    DialogSlot<TaboutForm> aboutForm;
    // As the program has it: each dialog built the first time it is needed,
    // in the language then in use, and from then on among the windows.
    void buildDialogsOnFirstUse();
    // Only the broken entries are listed (Options > Show only broken
    // entries); for this run only, like the filter.
    bool onlyBroken = false;
    // Where the backup before each change goes, and this run's changes, the
    // last one last. Each is undone at once: the step of one entry, or the
    // steps of every entry a clean-up removed.
    BackupFolders backupFolders = defaultBackupFolders();
    // How long after checks that could not tell (a drive without its medium,
    // a path too slow to look at) the list is checked again.
    UINT notKnownRecheckMilliseconds = 30000;
    std::vector<std::vector<UndoStep>> undoSteps;

    // The entry commands (entryCommands.cpp).
    void uninstallClick(forms::Component* sender);
    void modifyClick(forms::Component* sender);
    void renameClick(forms::Component* sender);
    void menuEditUninstallClick(forms::Component* sender);
    void removeClick(forms::Component* sender);
    void menuExportListClick(forms::Component* sender);
    void componentsClick(forms::Component* sender);
    void undoClick(forms::Component* sender = nullptr);
    void restoreClick(forms::Component* sender = nullptr);
    void labelAppPublisherValueClick(forms::Component* sender = nullptr);
    void menuHideHotfixesClick(forms::Component* sender = nullptr);
    void menuOnlyBrokenClick(forms::Component* sender = nullptr);
    // File > Remove broken entries...: the broken entries listed, each with
    // what is wrong with it; those the user keeps ticked are backed up and
    // removed, as one change that one undo takes back.
    void removeBrokenClick(forms::Component* sender = nullptr);
    void settingsClick(forms::Component* sender = nullptr);

    // The wait for a launched command: it ends when the launched entry's
    // key is gone, or when the user stops it (a click into the main window,
    // Esc there, or closing it).
    bool waitRunning() const { return wait_.has_value(); }
    // Ends the wait as the user does; the list is rebuilt if the key is gone.
    void stopWaiting();

    // Asks for the registry to be read into a new snapshot, which is shown
    // when it arrives (F5, after every change made here). The window goes
    // on answering meanwhile, with the last snapshot shown.
    void generateAppList(forms::Component* sender = nullptr);
    // A reading is under way, or its snapshot is not shown yet.
    bool reading() const;
    // Shows the snapshot with the filter and the hotfix option as they are
    // now, reading nothing from the registry.
    void showAppList();
    // The entry a row shows; null for no such row.
    const ListedEntry* rowEntry(int row) const;
    // The list read again and the entry selected, once the list shows it.
    void showEntry(const EntryId& entry);
    void appListBoxClick(forms::Component* sender = nullptr);
    // The menus' hide-hotfixes check marks and the commands as the settings say.
    void showOptions();
    void updateLanguage(forms::Form& window) { ::updateLanguage(window, language); }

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
    // What changed in the entry since it was shown; nothing when it holds
    // the same, or when it cannot be read either time.
    std::optional<EntryStateChange> changedSince(const ShownEntry& shown) const;
    // The entry's display name, else its key name, for the messages.
    std::string entryNameText(const EntryId& entry) const;
    // What changed in an entry, for the messages.
    std::string entryChangeText(const EntryStateChange& change) const;

    // One change of an entry made here.
    struct EntryChange {
        // Names the backup file: "remove", "rename", "edit", "undo", "restore".
        std::u16string action;
        ChangeTarget target;
        // Checked first: nothing is done when the entry changed since.
        std::optional<ShownEntry> shown;
        // The change itself; raises when the registry refuses it.
        std::function<void()> apply;
        // The backup becomes an undo step (not for an undo, which uses one up).
        bool keepsStep = true;
        // A change that may stop half way keeps its step even then.
        bool keepsStepOnFailure = false;
        // No backup because the entry was not there: the step deletes it.
        bool stepWithoutBackup = false;
        // After the change, the list selects its entry (else the selection
        // stays where it is, if its entry is still listed).
        bool selectsEntry = false;
        // Runs once the change is made, before the refresh.
        std::function<void()> made;
    };
    enum class ChangeOutcome { made, refused, failed };
    // Backs up, checks the entry is still as shown, changes, keeps the undo
    // step, refreshes the list. A failure is shown to the user; nothing is
    // changed without its backup.
    ChangeOutcome runChange(const EntryChange& change);
    // Keeps a made change for undo.
    void recordChange(std::optional<UndoStep> step);
    // Keeps the steps of one change of several entries for one undo.
    void recordChanges(std::vector<UndoStep> steps);

    // The state the commands are set from, and setting them.
    CommandState commandState() const;
    void showCommands();

    ListBoxRows& rows() { return rows_; }

protected:
    // For a look from outside: answers the registered message
    // "VarnoletRegistryCalls" with the number of registry calls made so far
    // (its low bits), "VarnoletSnapshotsShown" with the number of
    // snapshots the list has shown (0 until the first is listed), and
    // "VarnoletReading" with 1 while a reading or its checks are under way
    // or not shown yet, else 0. And the wait's timer.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // The controls the window sets, resolved once when it is built: a
    // misspelt name fails at start-up.
    struct Controls {
        forms::Component& appListBox;
        forms::Component& editFilter;
        forms::Component& statusBar;
        forms::Component& appIcon;
        forms::Component& labelRegKeyValue;
        forms::Component& labelAppVersionValue;
        forms::Component& labelAppPublisherValue;
        forms::Component& labelAppSizeValue;
        forms::Component& labelAppProblemValue;
        forms::Component& buttonModify;
        forms::Component& menuUninstall;
        forms::Component& menuUninstallQuiet;
        forms::Component& mainMenuHideHotfixes;
        forms::Component& menuHideHotfixes;
        forms::Component& mainMenuOnlyBroken;
        forms::Component& menuOnlyBroken;
        forms::Component& separatorEditCommands;
    };
    static Controls resolveControls(const TmainForm& form);
    // Each command's buttons and menu items.
    struct CommandControl {
        Command command;
        forms::Component* control;
    };
    std::vector<CommandControl> commandControls_;
    std::vector<forms::Component*> editCommandItems_;

    void formCreate();
    void formDestroy();
    void appListBoxDrawItem(forms::Component& sender, int index, const RECT& rect, bool selected, HDC dc);
    void appListBoxContextPopup(forms::Component& sender);
    void editFilterKeyPress(forms::Component& sender, wchar_t& key);
    void editFilterKeyUp(forms::Component& sender, WORD key);

    // Raises the key-name error when the current entry's key name cannot be
    // addressed: no command may act on such an entry.
    void requireAddressableEntry() const;
    // The entry's command stored under valueName, started; a wait follows.
    // confirmed: the user said yes to it, as shown.
    void launch(const ShownEntry& target, const std::string& valueName, bool confirmed);
    // The edit dialog on the current entry's value.
    void editValue(const std::string& valueName);
    // The entry's key removed, after its backup.
    void removeEntry(const ShownEntry& target);
    // The entries' keys removed on a worker behind a progress dialog with
    // Stop, each after its backup and each whole or not at all; one that
    // refuses, is no longer broken, or changed since it was shown (as
    // shownState tells for each target, asked on the worker) is kept. One
    // undo step holds what was removed; one report names what was not.
    void removeEntries(const std::vector<ShownEntry>& targets,
                       const std::function<std::optional<EntryState>(size_t at)>& shownState);
    // Puts back every entry of the last step, a clean-up's, on a worker
    // behind a progress dialog; what fails or Stop leaves stays in the step.
    void undoSeveral();
    // The text of a failed change, in the language of the messages.
    std::string changeErrorText(const std::exception& error, const std::string& backupFile) const;
    // What a change of the entry backs up.
    static ChangeTarget changeTarget(const EntryId& entry, const std::string& valueName);

    // The wait, set and cleared here only (entryCommands.cpp).
    struct Wait {
        EntryId launched;
        bool modifying = false;
    };
    void startWait(const EntryId& launched, bool modifying);
    // Tests the launched entry's key; ends the wait when it is gone.
    void checkWait();
    void endWait(bool keyGone);
    // A click into the main window or Esc there ends the wait.
    bool waitMessage(const MSG& message);
    std::optional<Wait> wait_;
    static constexpr UINT_PTR waitTimer = 1;
    static constexpr UINT waitCheckMilliseconds = 250;

    // No current entry: no row selected, the pane empty, every entry command off.
    void clearCurrentEntry();
    // The current entry's key name and place in the details pane.
    void showEntryPlace();
    // What the checks found of the current entry, in the details pane.
    void showEntryChecks();
    // An entry's problems and the other places that list it, in words.
    std::string entryChecksText(const ListedEntry& entry) const;
    // A place as the details pane names it ("32-bit", "per user", ...).
    std::string placeName(const EntryPlace& place) const;
    // The pane's values of the current entry, read again; the controls
    // are set only where the values changed since the last reading.
    void showPane(bool force);
    void clearPane();
    // One value of an entry; a value that cannot be read gives "", so that
    // it leaves its own field empty and no other.
    static std::string paneValue(const EntryId& entry, const char* valueName);
    // A flag of the entry such as NoModify: set when it reads as a number other than 0.
    static bool entryFlag(const EntryId& entry, const char* valueName);

    // Asks for change notification on every place and the Installer's
    // products, once; a key that does not exist yet is asked for again.
    void watchRegistry();
    // A watched key changed: a re-read once the burst of changes settles.
    void registryChanged(size_t watch);
    // Only the keys written since the last reading read again.
    void readChanges();
    void requestSnapshot(const SnapshotRead& scope);
    // The list's counts in the status bar.
    void showListStatus();
    // The worker's snapshot, shown.
    void takeSnapshot();
    static constexpr UINT snapshotReady = WM_APP + 1;
    // Set as the window is built: the first reading, once it shows.
    static constexpr UINT_PTR firstReadingTimer = 2;
    static constexpr UINT_PTR recheckTimer = 3;
    // Checks arrived that could not tell: the list is checked again later.
    void recheckWhatWasNotKnown();
    std::unique_ptr<SnapshotReader> reader_;
    // The first reading waits for its timer: the list counts as being read.
    bool firstReadingDue_ = false;
    bool recheckDue_ = false;
    bool settingsSaved_ = false;
    std::optional<EntryId> selectWhenListed_;
    bool installerChanged_ = false;
    // The places whose Uninstall keys changed since the last reading asked for.
    std::uint32_t changedPlaces_ = 0;
    // While a clean-up or its undo runs behind its progress dialog, the
    // registry's changes (its own, thousands) are noted but not read: one
    // reading follows its end.
    bool holdReadings_ = false;

    Controls controls_;
    ListBoxRows rows_;
    AppSnapshot snapshot_;
    // Row i shows snapshot_.entries[shown_[i]].
    std::vector<size_t> shown_;
    unsigned snapshotsShown_ = 0;
    struct Watch {
        std::unique_ptr<RegistryWatch> registry;
        bool armed = false;
    };
    std::vector<Watch> watches_;
    HANDLE settleTimer_ = nullptr;
    static constexpr ULONGLONG settleMilliseconds = 60;
    ULONGLONG burstStart_ = 0, changeDue_ = 0;
    // No entry in the details pane and every entry command off.
    bool paneEmpty_ = false;
    // What the pane shows of the current entry, to tell a change on a re-read.
    std::vector<std::string> paneValues_;
    // What the current entry offers: its commands and flags.
    CommandState entryCommands_;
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
