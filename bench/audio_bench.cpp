// What sound costs: synthesising every clip and loop at start-up, and mixing one second of
// output with the game's nine players running (three loops, six effects, the engine pitched).
#include <benchmark/benchmark.h>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "game/sound/audio.hpp"

namespace {

void BM_GameAudioStartUp(benchmark::State& state) {
    eng::AudioMixer mixer;
    mixer.open(true);
    for (auto _ : state) {
        zelmor::GameAudio audio(mixer);
        benchmark::DoNotOptimize(audio.clip("backfire"));
    }
}
BENCHMARK(BM_GameAudioStartUp)->Unit(benchmark::kMillisecond);

// One second of 48 kHz stereo in device-sized blocks of 512 frames.
void BM_MixOneSecondNinePlayers(benchmark::State& state) {
    eng::AudioMixer mixer;
    mixer.open(true, 48000);
    zelmor::GameAudio audio(mixer);
    audio.set_throttle(0.6);
    audio.set_nitro(true);
    audio.process(1.0);
    const char* looping_effects[] = {"siren", "thunder", "backfire", "crash", "sbro", "rev"};
    std::vector<float> block(512 * 2);
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* n : looping_effects) audio.play(n); // six effects sounding at once
        state.ResumeTiming();
        for (int done = 0; done < 48000; done += 512) {
            mixer.mix_into(block.data(), 512);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneSecondNinePlayers)->Unit(benchmark::kMillisecond);

// The mixer alone, nine looping players at nine pitches: the worst steady case.
void BM_MixOneSecondNineLoops(benchmark::State& state) {
    eng::AudioMixer mixer;
    mixer.open(true, 48000);
    std::vector<int16_t> noise(22050);
    uint32_t r = 1;
    for (auto& v : noise) v = static_cast<int16_t>((r = r * 1664525u + 1013904223u) >> 17);
    eng::AudioClip clip(noise, 22050, 1, eng::AudioLoop{});
    std::vector<eng::AudioPlayer> players;
    for (int i = 0; i < 9; ++i) {
        players.push_back(mixer.create_player());
        players.back().set_clip(clip);
        players.back().set_pitch_scale(0.75 + 0.1 * i);
        players.back().set_volume_db(-20.0);
        players.back().play();
    }
    std::vector<float> block(512 * 2);
    for (auto _ : state)
        for (int done = 0; done < 48000; done += 512) {
            mixer.mix_into(block.data(), 512);
            benchmark::DoNotOptimize(block.data());
        }
}
BENCHMARK(BM_MixOneSecondNineLoops)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
