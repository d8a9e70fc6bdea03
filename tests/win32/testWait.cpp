/*
 * Turns waiting for a process, a window or a file into gtest results with an upper time limit.
 * waitUntil is the polling loop behind the foreground and file waits; the others block in a Win32
 * call. waitForForeground ends with waitForIdle, which starts with roundTrip, and a failure on the
 * way is returned unchanged, so the message names the stage that stuck. Times come from the steady
 * clock, which a change of the system time does not move.
 */
#include "testWait.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace testwait {

namespace {

using Clock = std::chrono::steady_clock;

std::string seconds(std::chrono::milliseconds limit)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

::testing::AssertionResult gaveUp(std::string_view what, std::chrono::milliseconds limit = deadline)
{
    return ::testing::AssertionFailure() << "waited " << seconds(limit) << " in vain for " << what;
}

// Stops at 0, because a negative count turned into a DWORD would be a huge wait: -1 becomes
// INFINITE.
DWORD millisecondsLeft(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

std::string utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    for (;;) {
        // Checked before the clock, so the condition is tried at least once even with a limit of
        // zero.
        if (condition()) return ::testing::AssertionSuccess();
        if (Clock::now() >= end) return gaveUp(what, limit);
        Sleep(5); // between checks only: the condition decides
    }
}

::testing::AssertionResult waitForExit(HANDLE process, const std::string& what)
{
    if (WaitForSingleObject(process, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0)
        return ::testing::AssertionSuccess();
    return gaveUp(what);
}

::testing::AssertionResult roundTrip(HWND window)
{
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(deadline.count()), &result))
        return ::testing::AssertionSuccess();
    return gaveUp("the window's thread to answer a message");
}

::testing::AssertionResult waitForIdle(HANDLE process, HWND window)
{
    // Fixed before the round trip, so both stages share one deadline: if the answer takes 10 of
    // the 30 seconds, 20 are left for the idle wait.
    const auto end = Clock::now() + deadline;
    if (auto answered = roundTrip(window); !answered) return answered;
    if (WaitForInputIdle(process, millisecondsLeft(end)) != 0)
        return gaveUp("the program to handle its messages and wait for input");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForForeground(HANDLE process, HWND window)
{
    SetForegroundWindow(window);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // The focus belongs to a thread, so the window's own thread is asked; GetFocus would tell only
    // about the test's.
    auto inFront = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) && info.hwndActive == window &&
               info.hwndFocus != nullptr;
    };
    if (auto shown = waitUntil(inFront, "the window to come to the foreground with the keyboard focus"); !shown)
        return shown;
    return waitForIdle(process, window);
}

::testing::AssertionResult waitForClosedFile(const std::wstring& path, std::string& bytes)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    auto closed = [&] {
        // A share mode of 0 makes the opening fail while another program still has the file open
        // for writing. The successful try leaves its handle in file for the reading below.
        file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    };
    // The text for waitUntil is empty because its result is dropped and the message is built here.
    if (!waitUntil(closed, "")) return gaveUp("the file " + utf8(path) + " to exist, complete and closed");
    bytes.clear();
    std::vector<char> buffer(65536);
    DWORD read = 0;
    // A successful read of 0 bytes marks the end of the file.
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
        bytes.append(buffer.data(), read);
    CloseHandle(file);
    return ::testing::AssertionSuccess();
}

} // namespace testwait
