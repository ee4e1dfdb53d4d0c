// libFuzzer target: any bytes given to the WAV reader give a clip or an empty clip, never a crash.
#include <cstddef>
#include <cstdint>

#include "engine/audio/audio_codec.hpp"
#include "quiet_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::AudioClip clip = eng::decode_wav({data, size});
    if (!clip.empty() && clip.samples().size() != static_cast<size_t>(clip.frame_count() * clip.channels()))
        __builtin_trap();
    return 0;
}
