// Registry files in the format that the system's registry editor exports and
// imports: version 5 (UTF-16LE with a byte-order mark) for what we write,
// version 5 and the older ANSI "REGEDIT4" for what we read. Needs no
// window and no registry: the text is made and read here, the keys are read
// and written elsewhere (registry/backup.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Registry value types by their numbers; the file format carries any number.
namespace regtype {
inline constexpr std::uint32_t none = 0, string = 1, expandString = 2, binary = 3, dword = 4, multiString = 7,
                               qword = 11;
}

struct RegFileValue {
    // Empty for the key's default value ("@" in the file).
    std::u16string name;
    std::uint32_t type = regtype::none;
    // The value's bytes exactly as the registry holds them.
    std::vector<std::uint8_t> data;
    bool operator==(const RegFileValue&) const = default;
};

struct RegFileKey {
    // The full path as the file writes it: "HKEY_LOCAL_MACHINE\SOFTWARE\...".
    std::u16string path;
    std::vector<RegFileValue> values;
    // The file's line of the "[...]" that opens the key (1 for the first
    // line); 0 for a key that was not read from a file.
    std::size_t line = 0;
    bool operator==(const RegFileKey&) const = default;
};

struct RegFileContent {
    // In file order: a key before its subkeys.
    std::vector<RegFileKey> keys;
    bool operator==(const RegFileContent&) const = default;
};

// Lines are at most 80 columns where the format lets us choose: a list of
// hex bytes is folded with a trailing backslash and the next line indented
// by two blanks.
inline constexpr std::size_t regFileFoldWidth = 80;

// The limits of what we read. A line longer than this many characters, or
// a file longer than this many bytes, is refused whole. Our own writer
// never makes a longer line: a text that would not fit is written as hex.
inline constexpr std::size_t maxRegFileLine = 1u << 20;
inline constexpr std::size_t maxRegFileBytes = 16u << 20;

// Version 5 text: the header line, then per key its "[path]" line, one line
// (or a folded group of lines) per value and an empty line; CR LF endings.
// A string value is written as "text" only when that gives back exactly
// its bytes (one terminating NUL, no other NUL, no control character);
// otherwise, and for every other type, the bytes are written as hex.
// A REG_DWORD of four bytes is written as dword:xxxxxxxx.
std::u16string regFileText(const RegFileContent& content);
// The text as the file's bytes: FF FE, then UTF-16LE.
std::vector<std::uint8_t> regFileBytes(const RegFileContent& content);

// Why a file was refused; the plan of a restore adds its own reasons.
enum class RegFileError {
    none,
    // Neither UTF-16LE with the version 5 header nor ANSI with "REGEDIT4".
    notRegFile,
    tooLarge,
    lineTooLong,
    // A line that is not a key, a value, a comment or empty; a string
    // without its closing quote; a list of hex bytes cut short, or folded
    // onto an empty line or past the end of the file.
    malformed,
    // A key path or a value name that holds a NUL character: the registry's
    // calls would take the name up to it, another key or value than the
    // file names.
    nulInName,
    // "[-...]" or "name"=-: the file deletes keys or values.
    deletes,
    // A key outside the uninstall entries, or the Uninstall key itself.
    outside,
    // A key of another entry than the first one.
    severalEntries,
    // No key of an uninstall entry at all, or only subkeys of one.
    noEntry,
};

struct RegFileParse {
    RegFileError error = RegFileError::none;
    // The line at fault, 1 for the first; 0 when the fault is the whole file.
    std::size_t line = 0;
    RegFileContent content;
};

// Turns the bytes of an ANSI file (the system's code page) into UTF-16.
using AnsiDecoder = std::function<std::u16string(std::string_view bytes)>;

// Reads a whole file and keeps nothing of it when any part is wrong. In an
// ANSI file the texts, and the hex bytes of string types (hex(1), hex(2),
// hex(7)), are ANSI and become UTF-16 as the registry holds them.
RegFileParse parseRegFile(std::string_view bytes, const AnsiDecoder& decodeAnsi);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8Of(std::u16string_view text);
// UTF-8 to UTF-16; a broken sequence becomes U+FFFD.
std::u16string utf16Of(std::string_view text);
