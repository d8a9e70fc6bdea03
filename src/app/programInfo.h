// The program's name and version, as the build gives them.
#pragma once

#include "generated/programInfo.h"

inline constexpr const char* programName = VARNOLET_PROGRAM_NAME;
inline constexpr const wchar_t* programNameWide = L"" VARNOLET_PROGRAM_NAME;
inline constexpr const char* programVersion = VARNOLET_VERSION_TEXT;
