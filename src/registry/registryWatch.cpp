#include "registry/registryWatch.h"

namespace {

// The path one key up; the root's own is empty.
std::wstring parentPath(const std::wstring& path)
{
    const size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// The key is still there: a handle to a deleted key answers no query.
bool stillThere(HKEY key)
{
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
}

void closeKey(HKEY& key)
{
    if (key) RegCloseKey(key);
    key = nullptr;
}

constexpr REGSAM watchRights = KEY_NOTIFY | KEY_QUERY_VALUE;

} // namespace

RegistryWatch::RegistryWatch(HKEY root, std::wstring path, REGSAM view)
    : root_(root), path_(std::move(path)), view_(view)
{
    for (HANDLE& event : events_) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

RegistryWatch::~RegistryWatch()
{
    closeKey(key_);
    closeKey(parent_);
    for (HANDLE event : events_)
        if (event) CloseHandle(event);
}

bool RegistryWatch::arm()
{
    const DWORD everything = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
    // The key with its subtree, while it is there.
    if (key_ && !stillThere(key_)) closeKey(key_);
    if (!key_ && RegOpenKeyExW(root_, path_.c_str(), 0, watchRights | view_, &key_) != ERROR_SUCCESS) key_ = nullptr;
    if (key_ && RegNotifyChangeKeyValue(key_, TRUE, everything, events_[0], TRUE) != ERROR_SUCCESS) closeKey(key_);
    // The subkeys of its parent, or of the nearest parent that is there
    // while it is missing: its creation or deletion is told there. The
    // parent held is kept while it is still the nearest.
    if (parent_ && !stillThere(parent_)) closeKey(parent_);
    for (std::wstring wanted = parentPath(path_);; wanted = parentPath(wanted)) {
        if (parent_ && wanted == parentPath_) {
            if (RegNotifyChangeKeyValue(parent_, FALSE, REG_NOTIFY_CHANGE_NAME, events_[1], TRUE) == ERROR_SUCCESS) break;
            closeKey(parent_);
        } else if (HKEY opened = nullptr;
                   RegOpenKeyExW(root_, wanted.c_str(), 0, watchRights | view_, &opened) == ERROR_SUCCESS) {
            if (RegNotifyChangeKeyValue(opened, FALSE, REG_NOTIFY_CHANGE_NAME, events_[1], TRUE) == ERROR_SUCCESS) {
                // A parent held higher up is let go (a key made below it).
                closeKey(parent_);
                parent_ = opened;
                parentPath_ = wanted;
                break;
            }
            RegCloseKey(opened);
        }
        // Deleted between the opening and the request, or not there.
        if (wanted.empty()) break;
    }
    return key_ != nullptr || parent_ != nullptr;
}
