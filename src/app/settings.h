// The program's settings file, "<exe name>.settings" beside the executable:
// the window's normal rectangle in [main], the options in [options].
#pragma once

#include <windows.h>

#include <string>

#include "base/iniFile.h"

struct Settings {
    int left = -1, top = -1, width = -1, height = -1;
    std::string languageFile = "english.lng";
    bool saveWindow = false;
    bool hideHotfixes = true;
    bool editCommands = false;
};

// The running executable's folder, with its trailing backslash.
std::string executableFolder();
// The executable's folder + its name up to ".exe" + ".settings".
std::string settingsFilePath();

// A missing file or key gives the value's default.
Settings readSettings(const IniFile& file);

// Gives the hidden window the stored normal rectangle, unchanged, and leaves
// it hidden. With no stored position (left or top is -1) it does nothing and
// returns false: the caller then centres the window at its designed size.
bool placeWindow(HWND window, const Settings& s);
// Centres the window at its current size on the work area of its monitor.
void centreWindow(HWND window);

// Stores the window's normal (restored) rectangle when saveWindow is on,
// else -1 for all four, then the options. Writes one key at a time; the first
// refused write raises "Unable to write to <path>" and nothing after it is
// written. Keys, lines and sections the program does not know stay as they are.
void writeSettings(const IniFile& file, HWND window, const Settings& s);
