/*
 * Gathers what the exports write: one record for each listed entry, from its registry values and
 * what the list already knows, and a header describing this run. recordsText then picks the JSON
 * or CSV writer for the finished records. Nothing is cached between calls except the list of value
 * names.
 */
#include "actions/entryRecords.h"

#include <windows.h>

#include "app/programInfo.h"
#include "base/winText.h"
#include "registry/entryIdentity.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"

namespace {

// The values read of each entry's own key, in this order.
const std::vector<std::string_view>& recordValueNames()
{
    // readEntryRecord picks values by their position here, so a name that is moved or inserted
    // needs the indexes there changed as well.
    static const std::vector<std::string_view> names = {
        "DisplayVersion",       "Publisher",  "EstimatedSize",    "InstallDate",     "InstallLocation",
        "UninstallString",      "QuietUninstallString", "ModifyPath", "WindowsInstaller", "SystemComponent",
        "NoModify",             "NoRemove"};
    return names;
}

} // namespace

EntryRecord readEntryRecord(const ListedEntry& listed, std::vector<std::string>* unreadable)
{
    const auto& names = recordValueNames();
    const std::vector<std::optional<std::string>> values = getKeyValues(listed.entry, names);
    // A value that is not there gives an empty text and, if the caller passed a list, adds its
    // name to it. Flags are read through this too, so a missing NoModify is listed like a missing
    // Publisher.
    auto text = [&](size_t at) -> std::string {
        if (values[at]) return *values[at];
        if (unreadable) unreadable->emplace_back(names[at]);
        return {};
    };
    EntryRecord record;
    record.id = identityText(listed.entry);
    record.name = listed.name;
    record.version = text(0);
    record.publisher = text(1);
    record.estimatedSize = text(2);
    record.installDate = text(3);
    record.installLocation = text(4);
    record.uninstallString = text(5);
    record.quietUninstallString = text(6);
    record.modifyPath = text(7);
    record.windowsInstaller = entryFlagSet(text(8));
    record.systemComponent = entryFlagSet(text(9));
    record.noModify = entryFlagSet(text(10));
    record.noRemove = entryFlagSet(text(11));
    record.hotfix = listed.hotfix;
    record.broken = isBroken(listed);
    return record;
}

ExportHeader exportHeaderNow()
{
    ExportHeader header;
    header.tool = programName;
    header.version = programVersion;
    wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(machine, &size)) header.machine = toUtf8(machine);
    wchar_t user[257] = {};
    // Set again because GetComputerNameW stored the length of the machine name in it.
    size = 257;
    if (GetUserNameW(user, &size)) header.user = toUtf8(user);
    SYSTEMTIME now;
    GetSystemTime(&now);
    header.createdUtc = utcTimeText(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return header;
}

std::string recordsText(ExportFormat format, const std::vector<EntryRecord>& records, char separator)
{
    // The separator matters to CSV only; the header, with its time, is made only for JSON.
    return format == ExportFormat::json ? jsonText(exportHeaderNow(), records) : csvText(records, separator);
}

char userListSeparator()
{
    wchar_t separator[8] = {};
    // Only a separator of exactly one semicolon counts. Another one, or a failed call, gives the
    // comma.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, separator, 8) && std::wstring_view(separator) == L";")
        return ';';
    return ',';
}
