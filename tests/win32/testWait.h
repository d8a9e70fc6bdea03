// Waits for conditions, never for a fixed time: each wait checks its
// condition until it holds, and gives up only when a generous deadline has
// passed, so that a slow or loaded machine makes the tests slower, not red.
// Each answers a ::testing::AssertionResult that names what was awaited, to
// be checked with ASSERT_TRUE or EXPECT_TRUE.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace testwait {

// How long any wait lasts at most.
inline constexpr std::chrono::milliseconds deadline{30000};

// Checks the condition, and again every few milliseconds, until it holds.
[[nodiscard]] ::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                                   std::chrono::milliseconds limit = deadline);

// The process has ended.
[[nodiscard]] ::testing::AssertionResult waitForExit(HANDLE process, const std::string& what);

// A message round trip: the window's thread has handled a message sent now,
// so it handled every message sent to it before.
[[nodiscard]] ::testing::AssertionResult roundTrip(HWND window);

// The program has handled what was posted or typed to it and waits for input
// again: a round trip to its window, then WaitForInputIdle (which under Wine
// holds once the thread next waits on its empty message queue).
[[nodiscard]] ::testing::AssertionResult waitForIdle(HANDLE process, HWND window);

// The window is the foreground window and active with a focused control in
// its thread, which has handled the activation: typed keys reach it.
[[nodiscard]] ::testing::AssertionResult waitForForeground(HANDLE process, HWND window);

// The file exists and is complete and closed: it opens with no sharing at
// all. Its bytes are read through that handle.
[[nodiscard]] ::testing::AssertionResult waitForClosedFile(const std::wstring& path, std::string& bytes);

} // namespace testwait
