// What a fuzz target does when one of its invariants does not hold: says
// which, with the input, and aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void broken(const char* what, std::string_view input)
{
    std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

inline void check(bool holds, const char* what, std::string_view input)
{
    if (!holds) broken(what, input);
}
