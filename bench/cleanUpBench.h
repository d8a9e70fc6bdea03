// The clean-up of many broken entries in the real program, driven from
// outside: the dialog built, the removal, the longest unanswered message
// meanwhile, and the floor: the same backups and deletions in a loop.
#pragma once

#include "programBench.h"

namespace bench {

struct CleanUpFigures {
    double dialog = 0, removal = 0, longest = 0, floor = 0;
    bool measured = false;
};
// "cleanup N=...": seeds that many broken entries (each with a subkey) in
// one place, and times the program's clean-up of them all and its undo.
CleanUpFigures printCleanUp(const Programs& programs, int count);

} // namespace bench
