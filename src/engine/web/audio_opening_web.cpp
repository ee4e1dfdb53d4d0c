// Web audio belongs to the page's main thread: the device opens there, at once. Its context
// starts suspended until the player's first gesture (the page resumes it).
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_opening.hpp"

namespace eng {

std::future<bool> open_audio_meanwhile(std::shared_ptr<AudioMixer> mixer, bool silent) {
    std::promise<bool> opened;
    opened.set_value(mixer->open(silent));
    return opened.get_future();
}

} // namespace eng
