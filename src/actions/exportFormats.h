// The list as scripts read it: every field of every listed entry as CSV
// (RFC 4180) or JSON. Window-free; what reads the entries is in
// entryRecords.h. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One listed entry with the fields an export writes, as read from the
// registry: texts as the details read them, flags already decided.
struct EntryRecord {
    // Place and key name (entryIdentity.h).
    std::string id;
    // The name the list shows.
    std::string name;
    std::string version;   // DisplayVersion
    std::string publisher; // Publisher
    // EstimatedSize as read: kilobytes.
    std::string estimatedSize;
    std::string installDate; // InstallDate, as stored
    std::string installLocation;
    std::string uninstallString;
    std::string quietUninstallString;
    std::string modifyPath;
    bool windowsInstaller = false;
    bool systemComponent = false;
    bool noModify = false;
    bool noRemove = false;
    bool hotfix = false;
    // A check found its uninstaller or install folder gone, or its product
    // unknown to the Installer.
    bool broken = false;
};

// What a JSON export says about itself.
struct ExportHeader {
    std::string tool;
    std::string version;
    std::string machine;
    std::string user;
    // "yyyy-mm-ddThh:mm:ssZ".
    std::string createdUtc;
};

// The column names of the CSV header, which are also the members of each
// JSON entry, in their order.
const std::vector<std::string_view>& exportFieldNames();

// "2024-01-31T14:05:09Z".
std::string utcTimeText(int year, int month, int day, int hour, int minute, int second);

// A header row and one record per entry, each ended by CR LF; a field that
// holds the separator, a quote, CR or LF is quoted, its quotes doubled.
// UTF-8 with a byte-order mark, for spreadsheets. Flags are "true" or
// "false", the size a number (read as the details pane reads it) or nothing.
// A text field (every other one, the id too) that begins with "=", "+",
// "-", "@", a tab or a carriage return begins with an apostrophe first, so
// that a spreadsheet never takes it as a formula.
std::string csvText(const std::vector<EntryRecord>& records, char separator = ',');

// One object with tool, version, machine, user, createdUtc and entries (one
// object per entry, the size a number or null, the flags true or false).
// UTF-8 without a byte-order mark; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const ExportHeader& header, const std::vector<EntryRecord>& records);
