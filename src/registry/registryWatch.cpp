/*
 * Keeps one key handle open across arm() calls, each of which registers a single asynchronous
 * notification that sets the event.
 */
#include "registry/registryWatch.h"

RegistryWatch::RegistryWatch(HKEY root, std::wstring path, REGSAM view)
    : root_(root), path_(std::move(path)), view_(view), event_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

RegistryWatch::~RegistryWatch()
{
    // Closing the key signals a pending notification's event, so the event must outlive it.
    if (key_) RegCloseKey(key_);
    if (event_) CloseHandle(event_);
}

bool RegistryWatch::arm()
{
    if (!key_ && RegOpenKeyExW(root_, path_.c_str(), 0, KEY_NOTIFY | view_, &key_) != ERROR_SUCCESS) {
        key_ = nullptr;
        return false;
    }
    const DWORD filter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
    if (RegNotifyChangeKeyValue(key_, TRUE, filter, event_, TRUE) == ERROR_SUCCESS) return true;
    // The key went away under us: open it afresh next time.
    RegCloseKey(key_);
    // Null also keeps the destructor from closing this handle again.
    key_ = nullptr;
    return false;
}
