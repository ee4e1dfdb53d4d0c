// What this machine's sound output is: the audio drivers SDL was built with, the one it chose
// (SDL_AUDIODRIVER picks another) and the format the game's mixer opened the device in.
// Usage: audiocheck
#include <SDL.h>
#include <cstdio>
#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    const ToolArgs args = parse_tool_args(argc, argv, {"audiocheck", "  no arguments", 0});
    if (args.exit_now) return *args.exit_now;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) drivers += std::string(i ? ", " : "") + SDL_GetAudioDriver(i);
    std::printf("audio drivers: %s\n", drivers.empty() ? "(none)" : drivers.c_str());
    eng::AudioMixer mixer;
    const bool device = mixer.open(false);
    const char* driver = SDL_GetCurrentAudioDriver();
    std::printf("driver in use: %s\n", driver ? driver : "(none)");
    if (!device) {
        std::printf("no output device: the game plays silently\n");
        return 1;
    }
    // The mixer asks for 32-bit float stereo and lets SDL choose only the rate.
    std::printf("output: %d Hz, %d channels, 32-bit float\n", mixer.output_rate(), eng::AudioMixer::CHANNELS);
    mixer.close();
    SDL_Quit();
    return 0;
}
