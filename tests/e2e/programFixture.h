// The real program, started as a process on a seeded registry, found by its
// title and read back from outside through its windows. Every wait is for a
// condition (testWait.h): a window shown or hidden, the program idle, a file
// complete, a process ended.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "../win32/testRegistry.h"
#include "../win32/testWait.h"

namespace e2e {

// The build puts the program's Unix path here; Wine sees it on drive Z:.
std::wstring windowsPath(const std::string& unixPath);
// Empty when the window's thread does not answer within the timeout.
std::wstring windowText(HWND window, UINT timeout = 5000);
std::wstring className(HWND window);
std::vector<HWND> children(HWND parent);
// The main windows of every running instance of the program.
std::vector<HWND> mainWindows();
HWND childWithText(HWND window, const std::wstring& text);
HWND child(HWND window, const wchar_t* wantedClass);
// The value label beside a row label of the information box.
std::wstring valueBeside(HWND window, const wchar_t* rowCaption);
// The list box's rows, read with LB_GETTEXT as any other process can.
std::vector<std::wstring> rows(HWND list);
// Selects the row with this text as a click would (the list's selection
// change told to the window); false when no row has it.
bool selectRow(HWND window, HWND list, const std::wstring& text);
// The names in a folder (given with its trailing backslash), sorted.
std::vector<std::wstring> filesIn(const std::wstring& folder);
// Removes the folder (given with its trailing backslash) and all inside it,
// read-only files too.
void removeTree(const std::wstring& folder);
// How many lists read from the registry the main window has shown so far
// (0 while the first is read); -1 when it does not answer.
int snapshotsShown(HWND window);
// A shown form of the program with this title, once it shows; null when none
// showed before the deadline (the failure says which).
HWND waitForDialog(const wchar_t* title);
// Waits until the main window shows the last reading of the list with what
// its checks found (it answers "VarnoletReading" with 0); false when it did
// not by the deadline.
bool waitForListRead(HWND mainWindow);
// Types the keys as a person does, each pressed (false) or let go (true).
void pressKeys(const std::vector<std::pair<WORD, bool>>& keys);

// The program in a folder of its own, so that its settings file is its own.
class ProgramTest : public testreg::RegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    PROCESS_INFORMATION start();

    // The main window once it is shown with its list built, or null.
    HWND waitForMainWindow();
    // The program that owns the window has handled what it was sent, posted
    // or typed, and waits for input again.
    ::testing::AssertionResult settle(HWND window);
    // The window in front, active, with the keyboard focus, and settled.
    ::testing::AssertionResult bringToFront(HWND window);
    // Keys typed into the window that has the focus, as a person would, each
    // handled by the program (which then waits for input again) before the next.
    void typeKeys(HWND window, const std::vector<std::pair<WORD, bool>>& keys);
    // The process's exit code once it has ended; STILL_ACTIVE, and a
    // failure, when it has not ended by the deadline.
    static DWORD exitCodeOf(const PROCESS_INFORMATION& process);
    // The exit code now, STILL_ACTIVE while it runs.
    static DWORD exitCodeNow(const PROCESS_INFORMATION& process);

    // The program started with arguments, its standard output and error
    // going to files in its folder; its handles are the caller's.
    struct CommandLineProcess {
        PROCESS_INFORMATION process{};
        std::wstring outPath, errPath;
    };
    CommandLineProcess startCommandLine(const std::wstring& arguments, const std::wstring& program = {});
    // What a run of the command line gave once it has ended: its exit code
    // (STILL_ACTIVE, and a failure, when it did not end by the deadline)
    // and the bytes it wrote to its standard output and error.
    struct CommandLineRun {
        DWORD exitCode = STILL_ACTIVE;
        std::string out, err;
    };
    CommandLineRun finishCommandLine(const CommandLineProcess& started);
    CommandLineRun runCommandLine(const std::wstring& arguments, const std::wstring& program = {})
    {
        return finishCommandLine(startCommandLine(arguments, program));
    }

    // The window as the screen shows it once the program has drawn it whole,
    // kept as a bitmap in the screenshot folder.
    void saveScreenshot(HWND window, const std::wstring& name);

    std::wstring folder_, program_;
    std::vector<PROCESS_INFORMATION> processes_;

private:
    HANDLE processOf(HWND window) const;
};

} // namespace e2e
