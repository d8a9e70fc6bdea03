/*
 * Checks which commands the window offers for a given state and which of them may run. commandView
 * turns a CommandState into enabled flags and a few hints, and onCommands lists the enabled ones
 * by name so that a table can compare them. commandRuns is the second gate: during a wait it holds
 * back commands that the view still shows as enabled.
 */
#include "ui/commandState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> onCommands(const CommandView& view)
{
    // The names must follow the order of the Command values, as they are matched by index. A
    // command added without a name here would leave a null pointer, from which no string can be
    // made.
    static const char* const names[commandCount] = {"uninstall", "uninstallCommand", "uninstallQuiet",
                                                     "modify",    "rename",           "remove",
                                                     "editUninstall", "editUninstallQuiet", "undo",
                                                     "removeBroken"};
    std::vector<std::string> on;
    for (size_t i = 0; i < commandCount; ++i)
        if (view.enabled[i]) on.emplace_back(names[i]);
    return on;
}

} // namespace

TEST(CommandState, EachCommandIsOnOnlyWhenItsEntryOffersIt)
{
    using Names = std::vector<std::string>;
    // Leaves canUndo and hasBroken off, so undo and removeBroken are missing from the "every
    // command" row.
    CommandState full;
    full.entry = full.hasUninstall = full.hasQuietUninstall = full.hasModifyPath = true;
    // Takes the state by value, so each case changes its own copy and full stays as it was.
    const auto with = [](CommandState state, auto change) {
        change(state);
        return state;
    };
    const struct {
        const char* what;
        CommandState state;
        Names on;
        // True in the rows whose entry has no uninstall command, with or without a quiet one.
        // Plain uninstall stays enabled there, and without an entry the flag is off.
        bool deleteOnQuiet;
        bool explainNoModify;
    } cases[] = {
        {"no entry", CommandState{}, {}, false, false},
        {"no entry, an undo step", with(CommandState{}, [](auto& s) { s.canUndo = true; }), {"undo"}, false, false},
        {"every command", full,
         {"uninstall", "uninstallCommand", "uninstallQuiet", "modify", "rename", "remove", "editUninstall",
          "editUninstallQuiet"},
         false, false},
        {"quiet only", with(full, [](auto& s) { s.hasUninstall = s.hasModifyPath = false; }),
         {"uninstall", "uninstallQuiet", "rename", "remove", "editUninstallQuiet"}, true, false},
        {"NoModify", with(full, [](auto& s) { s.noModify = true; }),
         {"uninstall", "uninstallCommand", "uninstallQuiet", "rename", "remove", "editUninstall",
          "editUninstallQuiet"},
         false, true},
        {"an entry without commands", with(CommandState{}, [](auto& s) { s.entry = true; }),
         {"uninstall", "rename", "remove"}, true, false},
        // The clean-up needs broken entries in the list, not a current entry.
        {"broken entries, none current", with(CommandState{}, [](auto& s) { s.hasBroken = true; }),
         {"removeBroken"}, false, false},
    };
    for (const auto& c : cases) {
        const CommandView view = commandView(c.state);
        EXPECT_EQ(onCommands(view), c.on) << c.what;
        EXPECT_EQ(view.deleteOnQuiet, c.deleteOnQuiet) << c.what;
        EXPECT_EQ(view.explainNoModify, c.explainNoModify) << c.what;
    }
    // Only visibility depends on editCommands: in full the two edit commands are enabled while
    // their items are hidden.
    EXPECT_TRUE(commandView(with(full, [](auto& s) { s.editCommands = true; })).editItemsVisible);
    EXPECT_FALSE(commandView(full).editItemsVisible);
}

// A wait keeps the buttons as they are (a click ends it), but nothing that
// starts a program runs until it has ended.
TEST(CommandState, AWaitHoldsBackEveryLaunch)
{
    CommandState state;
    state.entry = state.hasUninstall = state.hasQuietUninstall = state.hasModifyPath = state.canUndo = true;
    state.waiting = true;
    EXPECT_TRUE(commandView(state).on(Command::uninstall));
    for (Command command : {Command::uninstall, Command::uninstallCommand, Command::uninstallQuiet, Command::modify})
        EXPECT_FALSE(commandRuns(state, command)) << static_cast<int>(command);
    // Needed before the loop, since removeBroken depends on broken entries. The wait is still on,
    // yet these four run because they start no program.
    state.hasBroken = true;
    for (Command command : {Command::rename, Command::remove, Command::undo, Command::removeBroken})
        EXPECT_TRUE(commandRuns(state, command)) << static_cast<int>(command);
    // The flags for the entry's commands are still set, but without an entry rename stops, while
    // undo needs canUndo alone.
    state.entry = false;
    EXPECT_FALSE(commandRuns(state, Command::rename));
    EXPECT_TRUE(commandRuns(state, Command::undo));
}
