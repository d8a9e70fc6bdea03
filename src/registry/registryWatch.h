// Change notification on a registry key and its whole subtree (names and
// values), through an auto-reset event that the message loop waits on.
#pragma once

#include <windows.h>

#include <string>

class RegistryWatch {
public:
    // Nothing is watched until arm() succeeds.
    // The view as for RegistryAccessor: the 64-bit one unless told.
    RegistryWatch(HKEY root, std::wstring path, REGSAM view = KEY_WOW64_64KEY);
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    // Signalled once after each armed change; never null.
    HANDLE event() const { return event_; }
    // Asks for the next change (a notification fires once). Opens the key
    // the first time; false while it cannot be opened (it may not exist yet).
    bool arm();

private:
    HKEY root_;
    std::wstring path_;
    REGSAM view_;
    HKEY key_ = nullptr;
    HANDLE event_ = nullptr;
};
