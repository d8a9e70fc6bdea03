// A window with one component of every kind.
#pragma once

#include <string>

#include "forms/forms.h"

namespace testforms {

// "sampleForm": labels, buttons, a group box with a check box and a radio
// button inside, an edit, a memo, a list box, a combo box, an image, a
// panel, a status bar, a main menu and a popup menu with a submenu.
forms::FormDef sampleFormDef();

} // namespace testforms
