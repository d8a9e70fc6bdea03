// One instance at a time: a second start finds the first one's application
// window by its class and the title "Varnolet", brings it forward and ends.
#pragma once

#include <windows.h>

// The application window of an earlier instance, or null. This instance's
// own window is kept out of the search by an empty title meanwhile.
HWND findRunningInstance();
// Restores and activates that window, and asks this instance to end.
void activateRunningInstance(HWND window);
