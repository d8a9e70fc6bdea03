// Files and folders through the wide Win32 calls.
#pragma once

#include <string>

// True when a file (not a folder) exists at the path.
bool fileExists(const std::string& path);
