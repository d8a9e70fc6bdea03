// INI files through the Windows profile functions (wide calls). The files
// stay single-byte ANSI text; a missing file or key reads as the default.
// Each call opens and releases the file; nothing is kept in between: a
// window's many texts are read a section at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // At most 2,047 characters arrive; a longer value is cut.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Leading blanks, a sign, decimal digits or hexadecimal digits after
    // "$", "x", "X", "0x" or "0X"; anything else (and a missing key) is the default.
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // An integer with 0 or 1 as default; every non-zero integer is on.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // The key names of a section in file order, read through a buffer of
    // 16,384 characters: names beyond it are not seen.
    std::vector<std::string> readSectionKeys(std::string_view section) const;
    // The keys of a section with their values, in one read of the file:
    // what readString gives for each of readSectionKeys.
    std::vector<std::pair<std::string, std::string>> readSection(std::string_view section) const;

    // A refused write raises "Unable to write to %s" with the file's path.
    void writeString(std::string_view section, std::string_view key, std::string_view value) const;
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value) const;
    // Written as "0" or "1".
    void writeBool(std::string_view section, std::string_view key, bool value) const;

private:
    std::string path_;
};
