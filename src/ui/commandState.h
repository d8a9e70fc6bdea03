// Which of the main window's entry commands are on, from one small state:
// the current entry's commands and flags, a running wait, the undo steps
// and the edit-commands option. Window-free; the window applies the result
// to its buttons and menu items from one table.
#pragma once

#include <array>
#include <cstddef>

enum class Command {
    uninstall,          // the Uninstall button: the entry's command, else its quiet one
    uninstallCommand,   // the menu's Uninstall: the entry's UninstallString
    uninstallQuiet,
    modify,
    rename,
    remove,
    editUninstall,
    editUninstallQuiet,
    undo,
    removeBroken, // the clean-up of the broken entries
};
inline constexpr size_t commandCount = 10;

struct CommandState {
    bool entry = false; // an entry is current
    bool hasUninstall = false;
    bool hasQuietUninstall = false;
    bool hasModifyPath = false;
    bool noModify = false; // the entry asks not to be modified
    bool waiting = false;  // a wait for a launched command runs
    bool canUndo = false;
    bool hasBroken = false; // the list holds broken entries
    bool editCommands = false;
};

struct CommandView {
    std::array<bool, commandCount> enabled{};
    // The edit-command items and their separator are shown.
    bool editItemsVisible = false;
    // Del goes to the quiet uninstall when the entry has no uninstall command.
    bool deleteOnQuiet = false;
    // The Modify button's hint says why it is off.
    bool explainNoModify = false;

    bool on(Command command) const { return enabled[static_cast<size_t>(command)]; }
};

CommandView commandView(const CommandState& state);

// Whether a command may run now: commands that start a program wait for the
// running wait to end; a command needs its entry.
bool commandRuns(const CommandState& state, Command command);
