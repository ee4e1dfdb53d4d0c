// The checks a ranked run's recording passes before a verifier is spent on it. The recording is
// outside input: it is read by the game's own reader, which bounds every count and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace board {

// What a recording may hold, unpacked: hours of a run in a window take a few megabytes.
constexpr size_t MAX_RECORDING_BYTES = 8u << 20;
// The checks a recording passes before a verifier is spent on it; "" when it passes, else why not.
// `wall_seconds` is the time since its ticket was given, `lead_seconds` how much of it may have
// gone by before the run began.
std::string check_recording(std::string_view bytes, uint64_t seed, double wall_seconds, double lead_seconds);

} // namespace board
