// Standard output and standard error of a program that has no console of
// its own (it is built for the window subsystem): the handles it was given
// when they lead somewhere (a file, a pipe, a console), else the console of
// the process that started it, if that one has a console.
#pragma once

#include <windows.h>

#include <string_view>

class CliStream {
public:
    // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit CliStream(DWORD which);
    // The console, whatever the standard output leads to: the standard
    // output's when it is one, else the console of the process that started
    // this one; nowhere when neither has one.
    struct Console {};
    explicit CliStream(Console);
    ~CliStream();
    CliStream(const CliStream&) = delete;
    CliStream& operator=(const CliStream&) = delete;

    // Writes UTF-8 text: its bytes as they are to a file or a pipe, as
    // UTF-16 to a console (which shows no byte-order mark, so a leading one
    // is left out there). False when it could not be written all, or when
    // the stream leads nowhere.
    bool write(std::string_view text);

private:
    void openParentConsole();
    HANDLE handle_ = nullptr;
    bool console_ = false;
    bool owned_ = false;
};
