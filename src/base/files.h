// Files and folders through the wide Win32 calls.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "base/shellCommand.h"

// Whether a file, a folder or nothing is at the path.
PathKind pathKindOf(const std::wstring& path);
// True when a file (not a folder) exists at the path.
bool fileExists(const std::string& path);
// True when a folder exists at the path (UTF-8 or UTF-16).
bool isFolder(const std::string& path);
bool isFolder(const std::wstring& path);

// Writes all the bytes to an open file or device, in pieces of at most 1 MB;
// false on the first failure.
bool writeBytes(HANDLE file, const void* data, std::size_t size);
// The same, then flushed to the disk.
bool writeAll(HANDLE file, const void* data, std::size_t size);
// The path made whole as the system reads it (a device name such as NUL as
// "\\.\NUL"); the path itself when the system cannot tell.
std::wstring fullPathOf(const std::wstring& path);
