// Fuzzes the board's reading of a ranked run's recording, as a score brings it: the packed text
// (base64 of deflated bytes) unpacks within its bound or not at all, and the bytes, packed or
// not, pass the checks or are refused with a reason, in bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/packed_bytes.hpp"
#include "quiet_log.hpp"
#include "recording_checks.hpp"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void check_bytes(const std::string& bytes) {
    // A day's ticket, the default lead: whatever the recording says of its time is judged.
    const std::string why = board::check_recording(bytes, 42, 3600, 120);
    check(why.size() < 1024);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    check_bytes(input);
    if (const auto unpacked = eng::unpack_bytes(input, board::MAX_RECORDING_BYTES)) {
        check(unpacked->size() <= board::MAX_RECORDING_BYTES);
        check_bytes(*unpacked);
        // What unpacks packs again to the same bytes.
        check(eng::unpack_bytes(eng::pack_bytes(*unpacked), board::MAX_RECORDING_BYTES) == *unpacked);
    }
    return 0;
}
