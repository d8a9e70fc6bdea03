#include "ui/commandState.h"

CommandView commandView(const CommandState& state)
{
    CommandView view;
    auto set = [&view](Command command, bool on) { view.enabled[static_cast<size_t>(command)] = on; };
    const bool entry = state.entry;
    set(Command::uninstall, entry);
    set(Command::uninstallCommand, entry && state.hasUninstall);
    set(Command::uninstallQuiet, entry && state.hasQuietUninstall);
    // An entry marked NoModify offers no Modify: its ModifyPath may well
    // remove the product (a Windows Installer package made without a
    // maintenance mode writes its uninstall command there).
    set(Command::modify, entry && state.hasModifyPath && !state.noModify);
    set(Command::rename, entry);
    set(Command::remove, entry);
    set(Command::editUninstall, entry && state.hasUninstall);
    set(Command::editUninstallQuiet, entry && state.hasQuietUninstall);
    set(Command::undo, state.canUndo);
    set(Command::removeBroken, state.hasBroken);
    view.editItemsVisible = state.editCommands;
    view.deleteOnQuiet = entry && !state.hasUninstall;
    view.explainNoModify = entry && state.noModify;
    return view;
}

bool commandRuns(const CommandState& state, Command command)
{
    switch (command) {
    case Command::undo: return state.canUndo;
    case Command::removeBroken: return state.hasBroken;
    case Command::uninstall:
    case Command::uninstallCommand:
    case Command::uninstallQuiet:
    case Command::modify: return state.entry && !state.waiting;
    default: return state.entry;
    }
}
