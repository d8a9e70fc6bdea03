// Functions of the system libraries that only some commands need (the
// shell's, the common dialogs'), looked up the first time they are wanted.
// A library that the program imports is loaded, with everything it pulls
// in, before the program's first line runs, whether or not the run needs
// it: under Wine these two cost the start a good part of its time.
#pragma once

#include <windows.h>

// The function `name` of `library`, loaded from the system folder only;
// null when it cannot be had (GetLastError says why).
FARPROC systemProcedure(const wchar_t* library, const char* name);

// The same, typed: systemFunction<decltype(ShellExecuteW)>(L"shell32.dll", "ShellExecuteW").
template <class Function> Function* systemFunction(const wchar_t* library, const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(systemProcedure(library, name)));
}
