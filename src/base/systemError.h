// The system's own text for an error code, as messages quote it.
#pragma once

#include <string>

// The text without the line break it ends with; "error <code>" when the
// system has none.
std::string systemErrorMessage(unsigned long code);
