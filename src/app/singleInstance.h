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
// to own it runs; a later one waits for the first one's window instead, or
// for the mutex, which the first one lets go when its window closes.
class InstanceClaim {
public:
    InstanceClaim();
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;
    // False when another instance owns it.
    bool first() const { return first_; }
    // The running instance's window: found at once, or awaited for up to
    // the given time while that instance is still starting. Null when it
    // never shows, or when that instance let the claim go meanwhile: this
    // one owns it then (first() is true) and shows its own window.
    HWND awaitRunningInstance(DWORD milliseconds);
    // This instance's window has closed: a later start no longer finds it
    // (its application window loses its title) and may run at once, while
    // this one is still ending.
    void release();

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};
