// Opening the sound device without holding up start-up, where the platform allows it.
#pragma once

#include <future>
#include <memory>

namespace eng {

class AudioMixer;

// Opens the mixer's device (or a silent one); the future tells whether it opened. The desktop
// opens it on a thread of its own (a device can take a tenth of a second to answer); the browser
// opens it at once, since web audio lives on the page's main thread.
std::future<bool> open_audio_meanwhile(std::shared_ptr<AudioMixer> mixer, bool silent);

} // namespace eng
