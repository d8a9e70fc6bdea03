/*
 * Answers path questions from one attribute query and writes whole buffers to an open handle.
 */
#include "base/files.h"

#include <windows.h>

#include <algorithm>

#include "base/winText.h"

PathKind pathKindOf(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Every failure of the query reads as nothing there, whatever its cause.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::none;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::folder : PathKind::file;
}

bool fileExists(const std::string& path)
{
    return pathKindOf(toWide(path)) == PathKind::file;
}

bool writeAll(HANDLE file, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // 2,500,000 bytes go out as 1,048,576 twice and then 402,848, if each write is complete.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        DWORD written = 0;
        // A write may take fewer bytes than asked; one that takes none would loop forever.
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return FlushFileBuffers(file) != 0;
}

bool isFolder(const std::wstring& path)
{
    return pathKindOf(path) == PathKind::folder;
}

bool isFolder(const std::string& path)
{
    return isFolder(toWide(path));
}
