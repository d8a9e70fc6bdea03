/*
 * Does the tests' file work straight through Win32, converting paths with toWide at the call and
 * found names with toUtf8. A TempFolder uses removeTree at both ends of its life: create clears
 * the path before making the folder, and the destructor clears it afterwards. writeBytes and
 * create report trouble as fatal gtest failures, which end only that function, so the calling test
 * runs on; readBytes and namesIn answer through their results instead.
 */
#include "testFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/appError.h"
#include "base/winText.h"

namespace testfiles {

std::string errorOf(const std::function<void()>& action)
{
    // Only AppError is caught; an exception of another type passes on to the caller.
    try {
        action();
    } catch (const AppError& error) {
        return error.what();
    }
    return "no error";
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the count is checked, since a failing ASSERT returns at once and would leave
    // the handle open.
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

std::string readBytes(const std::string& path)
{
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(toWide(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        names.push_back(toUtf8(name) + ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const std::string& folder)
{
    // The names first, then the removals, so that the search never runs
    // over what it has just removed.
    std::vector<std::pair<std::string, bool>> entries; // name, is a folder
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(toWide(folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            entries.emplace_back(toUtf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    for (const auto& [name, isFolder] : entries) {
        if (isFolder) {
            removeTree(folder + name + "\\");
            continue;
        }
        // DeleteFileW refuses a read-only file, so that attribute is cleared first.
        SetFileAttributesW(toWide(folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(toWide(folder + name).c_str());
    }
    RemoveDirectoryW(toWide(folder).c_str());
}

TempFolder::TempFolder(const std::string& name)
{
    create(name); // apart, as the ASSERT macros return from a void function
}

TempFolder::~TempFolder()
{
    // The path stays empty when create fails before naming the folder; removeTree would then
    // search "*" in the current directory.
    if (!path_.empty()) removeTree(path_);
}

void TempFolder::create(const std::string& name)
{
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    static int serial = 0;
    path_ = toUtf8(temp) + "varnolet-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial) + "\\";
    removeTree(path_); // left by an earlier run with the same process id
    ASSERT_TRUE(CreateDirectoryW(toWide(path_).c_str(), nullptr)) << path_;
}

} // namespace testfiles
