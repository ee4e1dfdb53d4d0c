// Reports the loudness of sound files the way stores and broadcasters measure it: integrated
// loudness (LUFS), true peak (dBTP) and sample peak. For the mix the "recordaudio" switch records:
//   build/zelmor --headless --fixed-fps 60 --quit-after 3600 -- auto recordaudio
//   build/loudness ~/.local/share/zelmor/mix.wav
// Mobile games aim at about -16 LUFS with true peaks at or below -1 dBTP.
#include "engine/audio/loudness.hpp"

#include <cstdio>

#include "engine/audio/audio_codec.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s FILE.wav|FILE.ogg...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const eng::AudioClip clip = eng::load_audio_file(argv[i]);
        if (clip.empty()) {
            std::fprintf(stderr, "%s: non leggibile\n", argv[i]);
            ++failed;
            continue;
        }
        const eng::Loudness l = eng::measure_loudness(clip);
        std::printf("%s: %.1f s, integrated %.1f LUFS, true peak %.1f dBTP, sample peak %.1f dBFS\n", argv[i],
                    l.seconds, l.integrated_lufs, l.true_peak_dbtp, l.sample_peak_dbfs);
    }
    return failed ? 1 : 0;
}
