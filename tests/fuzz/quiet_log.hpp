// Included once by every fuzz target: the game's log stays silent, since nearly every input is
// broken on purpose and each would print a warning (gigabytes of them in a few minutes).
#pragma once

#include "engine/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::set_log_quiet(true);
    return 0;
}
