// The real program timed from outside, as a person meets it: how soon its
// window answers and lists the entries after the process starts (against a
// plain window's start), how long it leaves messages unanswered while the
// list is read again, how soon another process's change shows, and how
// much memory it takes.
#pragma once

#include <string>

namespace bench {

// The programs, as Windows paths.
struct Programs {
    std::wstring program;     // varnolet.exe
    std::wstring languages;   // the language files that go beside it
    std::wstring emptyWindow; // the floor: a plain window
    std::wstring runs;        // a folder for the runs' copies, each its own
};

// One start of each, not timed: the first start of a program brings its
// files and the system's libraries into the caches.
void warmUp(const Programs& programs);

struct StartFigures {
    double answers = 0, listed = 0, emptyWindow = 0;
};
// "start N=...": medians of `repetitions` starts of each.
StartFigures printStart(const Programs& programs, int count, int repetitions);

struct ProgramFigures {
    double stallRefresh = 0, stallBurst = 0, live = 0;
    double callsPerEntry = 0;
    double peakWorkingSetMB = 0;
};
// "stall N=..." and "live N=..." of one run of the program, and its peak
// working set ("memory N=...") when asked for.
ProgramFigures printStallAndLive(const Programs& programs, int count, int repetitions, bool memory);

struct ChecksFigures {
    double marksShown = 0, cpu = 0, floor = 0;
};
// "checks N=...": the real program's checks timed from outside, from the
// list shown to the broken marks shown, the program's CPU time meanwhile,
// against a bare probe of the same paths (one attribute query each, on as
// many threads as the checks use), the best of a few each.
ChecksFigures printChecks(const Programs& programs, int count, int repetitions);

} // namespace bench
