// The pauses of the main window's wait for an uninstaller, counted.
//
// That wait is a loop: pause (Sleep), test the watched entry's key, handle
// the pending messages. A test that must act at a known point of it (remove
// a key before the next test of it, come back to the window after several
// tests) cannot tell from outside when the loop pauses; so, while a
// PauseCounter lives, this executable's import of Sleep goes through it: on
// the thread that made the counter, each call first runs beforePause with
// the number of the pause (1, 2, ...), and then pauses as asked. Every
// Sleep of that thread counts, a test's own waits included (testWait polls
// with Sleep): none should run inside the counted stretch. Other threads,
// and the system's own modules, pause as before.
#pragma once

#include <functional>

namespace testpause {

class PauseCounter {
public:
    explicit PauseCounter(std::function<void(int pause)> beforePause);
    ~PauseCounter();
    PauseCounter(const PauseCounter&) = delete;
    PauseCounter& operator=(const PauseCounter&) = delete;

    // The pauses made so far on the counting thread.
    int count() const { return count_; }
    // False when the import of Sleep could not be found: nothing is counted.
    bool counting() const { return slot_ != nullptr; }

private:
    static void __stdcall countingSleep(unsigned long milliseconds);

    std::function<void(int)> beforePause_;
    unsigned long thread_ = 0;
    int count_ = 0;
    void** slot_ = nullptr;
};

} // namespace testpause
