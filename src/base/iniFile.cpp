/*
 * Turns each call into one on the profile file at path_, with UTF-16 going in and UTF-8 coming
 * back. Integers and booleans pass through readString and writeString, so they share its length
 * limit and its error. Of the two section reads, the one for names keeps a fixed buffer, while the
 * one for values grows its buffer until the list fits and leaves the splitting to
 * profileSectionEntries.
 */
#include "base/iniFile.h"

#include <windows.h>

#include "base/appError.h"
#include "base/profileText.h"
#include "base/winText.h"

namespace {

constexpr DWORD valueBufferSize = 2048;
constexpr DWORD keyListBufferSize = 16384;

} // namespace

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    std::wstring buffer(valueBufferSize, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), toWide(defaultValue).c_str(),
                                 buffer.data(), valueBufferSize, toWide(path_).c_str());
    buffer.resize(length);
    return toUtf8(buffer);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    return parseProfileInteger(readString(section, key, ""), defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The default travels as 1 or 0, so a missing key or a text such as "yes" returns it
    // unchanged, while "2" and "-1" read as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::readSectionKeys(std::string_view section) const
{
    // A NUL after each name and one more at the end; a list that does not
    // fit ends with the name cut short.
    std::wstring buffer(keyListBufferSize, L'\0');
    const DWORD length = GetPrivateProfileStringW(toWide(section).c_str(), nullptr, L"", buffer.data(),
                                                  keyListBufferSize, toWide(path_).c_str());
    std::vector<std::string> names;
    std::wstring_view list(buffer.data(), length);
    while (!list.empty()) {
        const auto nul = list.find(L'\0');
        const auto name = list.substr(0, nul);
        if (!name.empty()) names.push_back(toUtf8(name));
        // A name cut short has no NUL after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (nul == std::wstring_view::npos) break;
        list.remove_prefix(nul + 1);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSection(std::string_view section) const
{
    // Lines of "key=value", a NUL after each; a list that does not fit
    // comes back two short of the buffer's size, and is read again.
    std::wstring buffer(keyListBufferSize, L'\0');
    for (;;) {
        const DWORD length = GetPrivateProfileSectionW(toWide(section).c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()), toWide(path_).c_str());
        // With 16,384 characters of room, a length of 16,382 counts as cut short and the next try
        // has 32,768; a list of exactly that length is just read once more.
        if (length + 2 < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
    // These are raw lines, so quotes and the length limit, which the system's single-value call
    // handles for readString, are left to the parser.
    return profileSectionEntries(toUtf8(buffer), valueBufferSize - 1);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) const
{
    // c_str() is never null, so an empty value is stored as empty; a null value would delete the
    // key.
    if (!WritePrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), toWide(value).c_str(),
                                    toWide(path_).c_str()))
        throw AppError(formatMessage(msgUnableToWrite, path_));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) const
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) const
{
    writeString(section, key, value ? "1" : "0");
}
