// Work over a range of indices split into parts that run side by side.
#pragma once

#include <windows.h>

#include <cstddef>
#include <thread>
#include <type_traits>
#include <vector>

// How many threads large registry work is shared among. Under Wine every
// registry call is a round trip to its server, most of it spent in the
// calling process, so four threads side by side take a fraction of the
// time. The 32-bit program keeps to one: where 32-bit code runs under an
// emulator, several of its threads calling into Wine at once now and then
// bring the process down.
inline constexpr std::size_t registryThreads = sizeof(void*) >= 8 ? 4 : 1;

// Runs work(part, first, last) over [0, count) cut into `parts` ranges of
// near equal size, each on a thread of its own, and waits for them all; with
// one part it runs on the caller's thread, and each thread runs at the
// caller's priority. The work returns void or bool; true when no part
// returned false.
template <class Work>
bool sideBySide(std::size_t count, std::size_t parts, Work&& work)
{
    if (parts == 0) parts = 1;
    const auto run = [&](std::size_t part) {
        const std::size_t first = count * part / parts, last = count * (part + 1) / parts;
        if constexpr (std::is_void_v<decltype(work(part, first, last))>) {
            work(part, first, last);
            return true;
        } else {
            return static_cast<bool>(work(part, first, last));
        }
    };
    if (parts <= 1) return run(0);
    std::vector<char> whole(parts, 0);
    std::vector<std::thread> threads;
    threads.reserve(parts);
    const int priority = GetThreadPriority(GetCurrentThread());
    for (std::size_t part = 0; part < parts; ++part)
        threads.emplace_back([&, part] {
            if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(GetCurrentThread(), priority);
            whole[part] = run(part);
        });
    for (auto& thread : threads) thread.join();
    for (char done : whole)
        if (!done) return false;
    return true;
}
