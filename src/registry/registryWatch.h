// Change notification on a registry key and its whole subtree (names and
// values), through auto-reset events that the message loop waits on. The
// key's nearest existing parent is watched too, for its subkeys made or
// deleted: so the key's creation is told while it is missing, and its
// deletion where a key's own watch is not told of it. Each watched handle
// has an event of its own: asking for a change clears the event it is given,
// which would lose a change already told on another handle.
#pragma once

#include <windows.h>

#include <array>
#include <string>

class RegistryWatch {
public:
    // Nothing is watched until arm() succeeds.
    // The view as for RegistryAccessor: the 64-bit one unless told.
    RegistryWatch(HKEY root, std::wstring path, REGSAM view = KEY_WOW64_64KEY);
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    // The key's event and its parent's: one is signalled once after each
    // armed change; never null.
    const std::array<HANDLE, 2>& events() const { return events_; }
    // Asks for the next change (a notification fires once): of the key and
    // its subtree, and of the subkeys of its nearest existing parent. Each
    // call looks again for both, so a key made or deleted since the last one
    // is followed; a handle still in use is asked again, not closed (closing
    // a handle that awaits a change would signal the event). False only when
    // neither the key nor any of its parents can be opened.
    bool arm();
    // The key itself is watched, not its parent alone.
    bool watchingKey() const { return key_ != nullptr; }

private:
    void close();

    HKEY root_;
    std::wstring path_;
    REGSAM view_;
    HKEY key_ = nullptr;
    HKEY parent_ = nullptr;
    std::wstring parentPath_;
    std::array<HANDLE, 2> events_{};
};
