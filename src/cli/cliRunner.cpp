#include "cli/cliRunner.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>

#include "actions/entryRecords.h"
#include "actions/exportList.h"
#include "base/files.h"
#include "base/systemLibrary.h"
#include "base/winText.h"
#include "cli/cliCommands.h"
#include "registry/appList.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"

namespace {

// Made on first use and shared by all callers. It is a manual-reset event that nothing here
// resets: one Ctrl+C ends the current wait and is still seen by each later check.
HANDLE& interruptHandle()
{
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// The system calls this on a thread of its own, so it does no more than set the event. Returning
// TRUE keeps the default handler from ending the process, which leaves the commands time to
// report; other events, such as closing the console, keep their default.
BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    SetEvent(interruptHandle());
    return TRUE;
}

// The entries the list shows with the request's filter and hotfix option,
// in its order, of the places asked for.
std::vector<const ListedEntry*> listedRows(const AppSnapshot& snapshot, const CliRequest& request)
{
    AppListInputs inputs;
    inputs.hideHotfixes = request.hideHotfixes;
    inputs.filter = request.filter;
    inputs.onlyBroken = request.onlyBroken;
    // The rows point into snapshot.entries, so the snapshot must outlive them and stay unchanged.
    std::vector<const ListedEntry*> rows;
    for (size_t at : shownEntries(snapshot, inputs)) {
        const ListedEntry& entry = snapshot.entries[at];
        const auto& places = request.places;
        // An empty list of places means every place.
        if (places.empty() || std::find(places.begin(), places.end(), entry.entry.place) != places.end())
            rows.push_back(&entry);
    }
    return rows;
}

// The entries named, each once and under its key's own name. The registry
// finds "hklm64\appa" at the key AppA: that is the name the entry is
// reported, backed up and put back under, and a second name of the same
// entry, in any case, is the same entry. A name that no key has stays as
// given.
std::vector<EntryId> distinctEntries(const std::vector<EntryId>& named)
{
    std::vector<EntryId> entries;
    for (EntryId entry : named) {
        if (isEntryKeyName(entry.keyName))
            if (auto stored = storedKeyName(entry)) entry.keyName = std::move(*stored);
        const bool again = std::any_of(entries.begin(), entries.end(), [&](const EntryId& earlier) {
            return earlier.place == entry.place && sameSystemName(earlier.keyName, entry.keyName);
        });
        if (!again) entries.push_back(std::move(entry));
    }
    return entries;
}

// The backup files named, each once: two names of one file (another case,
// a relative path, a link) are the same file when the system says so.
std::vector<std::string> distinctFiles(const std::vector<std::string>& named)
{
    struct Seen {
        std::wstring fullPath;
        bool identified = false;
        DWORD volume = 0, indexHigh = 0, indexLow = 0;
    };
    std::vector<Seen> seen;
    std::vector<std::string> files;
    for (const std::string& file : named) {
        const std::wstring path = toWide(file);
        Seen one;
        one.fullPath = fullPathOf(path);
        HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (GetFileInformationByHandle(handle, &information)) {
                one.identified = true;
                one.volume = information.dwVolumeSerialNumber;
                one.indexHigh = information.nFileIndexHigh;
                one.indexLow = information.nFileIndexLow;
            }
            CloseHandle(handle);
        }
        const bool again = std::any_of(seen.begin(), seen.end(), [&](const Seen& earlier) {
            if (earlier.identified && one.identified)
                return earlier.volume == one.volume && earlier.indexHigh == one.indexHigh &&
                       earlier.indexLow == one.indexLow;
            return sameSystemName(earlier.fullPath, one.fullPath);
        });
        if (again) continue;
        seen.push_back(std::move(one));
        files.push_back(file);
    }
    return files;
}

} // namespace

bool interrupted()
{
    // A timeout of zero only looks at the event and returns at once.
    return WaitForSingleObject(interruptHandle(), 0) == WAIT_OBJECT_0;
}

HANDLE interruptEvent()
{
    return interruptHandle();
}

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    // Asked first, so that a start without arguments does not load shell32. An empty result
    // therefore means no arguments, but also a failed split.
    if (!hasArguments(toUtf8(GetCommandLineW()))) return arguments;
    static const auto split =
        systemFunction<decltype(CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
    if (!split) return arguments;
    int count = 0;
    wchar_t** given = split(GetCommandLineW(), &count);
    if (!given) return arguments;
    // Item 0 is the program itself.
    for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(given[i]));
    // The array and its strings are one block, freed by this single call.
    LocalFree(given);
    return arguments;
}

int runList(const CliRequest& request, CliOutput& output)
{
    AppSnapshot snapshot;
    try {
        // Checked too, on this thread, where the list shows what the checks
        // found (a command line has no window to keep answering meanwhile);
        // a list of names needs no checks.
        const bool needsChecks = request.onlyBroken || request.format != ExportFormat::text;
        snapshot = needsChecks ? readCheckedAppSnapshot() : readAppSnapshot();
    } catch (const std::exception& error) {
        output.message(std::string("The registry could not be read: ") + error.what());
        return exitCode::registryUnreadable;
    }
    if (!snapshot.listed) {
        output.message("The registry could not be read: no place's Uninstall key could be opened.");
        return exitCode::registryUnreadable;
    }
    const std::vector<const ListedEntry*> rows = listedRows(snapshot, request);

    std::vector<std::string> names;
    std::string bytes;
    if (request.format == ExportFormat::text) {
        names.reserve(rows.size());
        for (const ListedEntry* row : rows) names.push_back(row->name);
        // A file is written as the window writes it, from the names.
        if (!request.outFile) bytes = exportFileText(names);
    } else {
        std::vector<EntryRecord> records;
        records.reserve(rows.size());
        for (const ListedEntry* row : rows) {
            std::vector<std::string> unreadable;
            records.push_back(readEntryRecord(*row, &unreadable));
            for (const auto& value : unreadable)
                output.message(records.back().id + ": " + value + " could not be read as text; it is left empty.");
        }
        bytes = recordsText(request.format, records, request.separator);
    }

    if (request.outFile && isConsoleDevice(*request.outFile)) {
        // CON is the console: the list goes there as to a console standard output.
        CliStream console{CliStream::Console{}};
        if (console.write(request.format == ExportFormat::text ? exportFileText(names) : bytes))
            return exitCode::success;
        output.message(*request.outFile + " is the console, and there is no console to write to: nothing was written.");
        return exitCode::failed;
    }
    if (!request.outFile) {
        if (output.data(bytes)) return exitCode::success;
        output.message("The list could not be written to the standard output.");
        return exitCode::failed;
    }
    try {
        // The text file is the window's export, byte for byte.
        if (request.format == ExportFormat::text) writeExportFile(*request.outFile, names);
        else writeExportBytes(*request.outFile, bytes);
    } catch (const std::exception& error) {
        output.message(error.what());
        return exitCode::failed;
    }
    output.message(std::to_string(rows.size()) + (rows.size() == 1 ? " entry" : " entries") + " written to " +
                   *request.outFile + ".");
    return exitCode::success;
}

int runCommandLine(const std::vector<std::string>& arguments)
{
    CliOutput output;
    const CliParse parse = parseCommandLine(arguments);
    if (!parse.request) {
        output.message(parse.error);
        output.message("/? shows the switches.");
        return exitCode::badArguments;
    }
    const CliRequest& request = *parse.request;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // A failure of one entry or file is told and the batch goes on.
    const auto guarded = [&](const auto& run) {
        try {
            return run();
        } catch (const std::exception& error) {
            output.message(error.what());
            return exitCode::failed;
        }
    };
    int code = exitCode::success;
    switch (request.command) {
    case CliCommand::help: output.data(helpText()); break;
    case CliCommand::list: code = guarded([&] { return runList(request, output); }); break;
    case CliCommand::uninstall:
    case CliCommand::modify:
    case CliCommand::remove:
        for (const EntryId& entry : distinctEntries(request.entries)) {
            if (interrupted()) break;
            const int one = guarded([&] {
                return request.command == CliCommand::remove ? runRemove(request, entry, output)
                                                             : runLaunch(request, entry, output);
            });
            code = worseExitCode(code, one);
        }
        break;
    case CliCommand::restore:
        for (const std::string& file : distinctFiles(request.files)) {
            if (interrupted()) break;
            code = worseExitCode(code, guarded([&] { return runRestore(request, file, output); }));
        }
        break;
    }
    if (interrupted()) code = worseExitCode(code, exitCode::cancelled);
    return code;
}
