// A window with one component of every kind, and temporary files.
#pragma once

#include <string>

#include "forms/forms.h"

namespace testforms {

// "sampleForm": labels, buttons, a group box with a check box and a radio
// button inside, an edit, a memo, a list box, a combo box, an image, a
// panel, a status bar, a main menu and a popup menu with a submenu.
forms::FormDef sampleFormDef();

// A fresh empty folder under the temporary folder, with its trailing backslash.
std::string makeTempFolder(const std::string& name);
// Writes the bytes as they stand (single-byte text, no byte-order mark).
void writeFile(const std::string& path, const std::string& bytes);

} // namespace testforms
