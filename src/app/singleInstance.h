// One instance at a time: a second start finds the first one's application
// window by its class and the title "Varnolet", brings it forward and ends.
#pragma once

#include <windows.h>

// The application window of an earlier instance, or null. This instance's
// own window is kept out of the search by an empty title meanwhile.
HWND findRunningInstance();
// Restores and activates that window, and asks this instance to end.
void activateRunningInstance(HWND window);

// A named mutex closes the race of two copies started together: the first
// to create it runs; a later one waits for the first one's window instead.
class InstanceClaim {
public:
    InstanceClaim();
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;
    // False when another instance had claimed it first.
    bool first() const { return first_; }

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// The running instance's window: found at once, or awaited for up to the
// given time while that instance is still starting; null when it never shows.
HWND awaitRunningInstance(DWORD milliseconds);
