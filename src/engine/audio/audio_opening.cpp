#include "engine/audio/audio_opening.hpp"

#include <SDL.h>

#include "engine/audio/audio_mixer.hpp"

namespace eng {

std::future<bool> open_audio_meanwhile(std::shared_ptr<AudioMixer> mixer, bool silent) {
    return std::async(std::launch::async, [mixer = std::move(mixer), silent] {
        const bool opened = mixer->open(silent);
        SDL_TLSCleanup(); // what SDL kept for this thread (its error text), which SDL did not start
        return opened;
    });
}

} // namespace eng
