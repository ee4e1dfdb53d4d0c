// GameAudio's behaviour: the effect pool, mute and pause, the engine's throttle, the nitro fades,
// the voice clip and the clip export.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

#include "engine/audio/audio_codec.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/loudness.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"
#include "game/startup_work.hpp"
#include "support/game_harness.hpp"

namespace {

using zelmor::GameAudio;

// Drives the game's sounds through a real mixer and reads back what each player holds: its clip,
// position, pitch, level and pan. Most tests use this fixture, whose GameAudio starts its loops
// when constructed and is then moved on by hand, so every fade and position is checked at a known
// time. The start-up and voice tests build their own GameAudio, because how it is constructed is
// what they check. The last tests run a whole game through the harness, and the loudness test
// measures the file that run recorded.
class GameAudioTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the GameAudio has already started its music
    // and engine on a mixer that is not yet open. The tests then rely on those loops being there.
    GameAudioTest() { mixer.open(true); }
    // Runs the fades and the players on, as the frame loop does.
    void frames(int n, double dt = 1.0 / 60.0) {
        // Each turn moves the fades first and the players after them. Tests that call process
        // alone move the fades by an exact time; those that read a changed playback position come
        // through here, since they need the mixer's update as well.
        for (int i = 0; i < n; ++i) {
            audio.process(dt);
            mixer.update(dt);
        }
    }
    // The mixer must stay declared before the GameAudio, which is constructed from it: members are
    // built in this order and destroyed in reverse, so the mixer outlives its user.
    eng::AudioMixer mixer;
    GameAudio audio{mixer};
};

TEST_F(GameAudioTest, StartsWithMusicAndEngineRunningAndTheJetParked) {
    EXPECT_TRUE(audio.music_player().is_playing());
    EXPECT_TRUE(audio.engine_player().is_playing());
    EXPECT_FALSE(audio.nitro_player().is_playing());
    // In amplitude these levels are about 0.26 for the music and 0.22 for the engine (20 log10 of
    // each), which is why they are compared to a hundredth of a decibel and not exactly.
    EXPECT_NEAR(audio.music_player().volume_db(), -11.70, 0.01);
    EXPECT_NEAR(audio.engine_player().volume_db(), -13.15, 0.01);
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
    EXPECT_DOUBLE_EQ(audio.engine_player().pitch_scale(), 0.75);
    EXPECT_FALSE(audio.muted());
    EXPECT_EQ(audio.sfx_index(), 0);
    ASSERT_NE(audio.clip("sbro"), nullptr); // the shipped voice
}

// The index names the player that the next effect will take. With six players the first six names
// fill 0 to 5, and the seventh wraps round to player 0, replacing "pickup" with "crash" and
// leaving the index at 1.
TEST_F(GameAudioTest, SeventhEffectCutsOffTheFirst) {
    const char* names[] = {"pickup", "shield", "boost", "swerve", "horn", "siren", "crash"};
    for (const char* n : names) audio.play(n);
    EXPECT_EQ(audio.sfx_index(), 1);
    EXPECT_TRUE(audio.sfx_player(0).clip().same_as(*audio.clip("crash")));
    for (int i = 1; i < GameAudio::SFX_PLAYERS; ++i) {
        EXPECT_TRUE(audio.sfx_player(i).clip().same_as(*audio.clip(names[i]))) << i;
        EXPECT_TRUE(audio.sfx_player(i).is_playing()) << i;
    }
    // No frame has run yet, so a restarted player must stand at exactly zero.
    EXPECT_DOUBLE_EQ(audio.sfx_player(0).playback_position(), 0.0);
    audio.play("nessuno"); // unknown: nothing moves
    EXPECT_EQ(audio.sfx_index(), 1);
    // Player 1 holds "shield" and player 5 "siren", by their places in the list above.
    frames(20); // a third of a second: the short ones are over, the siren sounds on
    EXPECT_FALSE(audio.sfx_player(1).is_playing());
    EXPECT_TRUE(audio.sfx_player(5).is_playing());
}

// "jump" takes player 0 and leaves the index at 1. The two muted plays must neither start player 1
// nor move the index, so the first play after unmuting lands on player 1 and only then does the
// index reach 2.
TEST_F(GameAudioTest, MutedPlaysStartNothingAndKeepTheirTurn) {
    audio.play("jump");
    EXPECT_TRUE(audio.toggle_muted());
    EXPECT_TRUE(mixer.is_bus_muted("Master"));
    audio.play("graze");
    audio.play("graze");
    EXPECT_EQ(audio.sfx_index(), 1);
    EXPECT_FALSE(audio.sfx_player(1).is_playing());
    EXPECT_FALSE(audio.toggle_muted());
    EXPECT_FALSE(mixer.is_bus_muted("Master"));
    audio.play("graze");
    EXPECT_TRUE(audio.sfx_player(1).clip().same_as(*audio.clip("graze")));
    EXPECT_EQ(audio.sfx_index(), 2);
}

// Half a second of nitro comes first, longer than its fade in, so the jet is looping at a steady
// level when the pause begins. The positions are read after pausing and must match exactly, while
// the siren, an effect, moves on by 30 frames, or 0.5 s.
TEST_F(GameAudioTest, PauseHoldsTheLoopsButNotTheEffects) {
    audio.set_nitro(true);
    frames(30);
    audio.play("siren");
    audio.set_paused(true);
    const double music = audio.music_player().playback_position();
    const double engine = audio.engine_player().playback_position();
    const double jet = audio.nitro_player().playback_position();
    const double siren = audio.sfx_player(0).playback_position();
    frames(30);
    EXPECT_DOUBLE_EQ(audio.music_player().playback_position(), music);
    EXPECT_DOUBLE_EQ(audio.engine_player().playback_position(), engine);
    EXPECT_DOUBLE_EQ(audio.nitro_player().playback_position(), jet);
    EXPECT_NEAR(audio.sfx_player(0).playback_position(), siren + 0.5, 0.01);
    EXPECT_FALSE(audio.sfx_player(0).stream_paused());
    audio.set_paused(false);
    frames(6);
    EXPECT_NEAR(audio.music_player().playback_position(), music + 0.1, 0.005);
    EXPECT_TRUE(audio.nitro_player().is_playing());
}

// Pitch is 0.75 + 0.9 t with t held between 0 and 1: 0.5 gives 1.2, while -2 and 4 give the two
// ends. It takes effect at once, with no frame in between.
TEST_F(GameAudioTest, ThrottleMapsOntoPitchWithinItsRange) {
    const std::pair<double, double> cases[] = {{-2.0, 0.75}, {0.0, 0.75}, {0.5, 1.2}, {1.0, 1.65}, {4.0, 1.65}};
    for (const auto& [t, pitch] : cases) {
        audio.set_throttle(t);
        EXPECT_NEAR(audio.engine_player().pitch_scale(), pitch, 1e-12) << t;
    }
    // The menu: 282.24 px/s against a base of 705.6 and a top of 2100.
    audio.set_throttle((282.24 - 705.6) / (2100.0 - 705.6));
    // The menu's throttle comes to about -0.30, below the range, so the engine idles at its lowest
    // pitch.
    EXPECT_DOUBLE_EQ(audio.engine_player().pitch_scale(), 0.75);
}

// The fade in covers -60 to -9 dB in 0.25 s, so 0.125 s brings it half way, to -34.5. A step past
// the end stops exactly on the target.
TEST_F(GameAudioTest, NitroFadesInLinearInDecibelsAndOutToAStop) {
    audio.set_nitro(true);
    EXPECT_TRUE(audio.nitro_player().is_playing());
    audio.process(0.125);
    EXPECT_NEAR(audio.nitro_player().volume_db(), -34.5, 1e-9);
    audio.process(0.2);
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -9.0);
    EXPECT_FALSE(audio.nitro_fading());

    // The way out takes 0.35 s, longer than the way in. Its middle at 0.175 s is again -34.5 dB,
    // and the player has to keep sounding until the fade is over.
    audio.set_nitro(false);
    audio.process(0.175);
    EXPECT_NEAR(audio.nitro_player().volume_db(), -34.5, 1e-9);
    EXPECT_TRUE(audio.nitro_player().is_playing());
    // Relit half way down: the stop is dropped and it climbs from where it is.
    audio.set_nitro(true);
    // A relit fade takes its full 0.25 s however short the climb: half way from -34.5 to -9 is
    // -21.75 dB.
    audio.process(0.125);
    EXPECT_NEAR(audio.nitro_player().volume_db(), -21.75, 1e-9);
    audio.process(1.0);
    EXPECT_TRUE(audio.nitro_player().is_playing());
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -9.0);

    audio.set_nitro(false);
    // Just over the 0.35 s of the fade, so both the final level and the stop that follows it have
    // happened.
    audio.process(0.36);
    EXPECT_FALSE(audio.nitro_player().is_playing());
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
    // Out while already out: a flat fade, and it stays stopped.
    audio.set_nitro(false);
    EXPECT_TRUE(audio.nitro_fading());
    audio.process(0.4);
    EXPECT_FALSE(audio.nitro_player().is_playing());
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
}

TEST_F(GameAudioTest, StopNitroNowDuringAFadeIn) {
    audio.set_nitro(true);
    frames(6); // 0.1 s in, some way up and into the loop
    EXPECT_GT(audio.nitro_player().volume_db(), -60.0);
    EXPECT_GT(audio.nitro_player().playback_position(), 0.05);
    // Unlike set_nitro(false), this stops the player and resets its level in the call itself, and
    // drops the running fade, which would otherwise go on raising the level of a stopped player.
    audio.stop_nitro_now();
    EXPECT_FALSE(audio.nitro_player().is_playing());
    EXPECT_FALSE(audio.nitro_fading());
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
    frames(30); // the dropped fade does not come back
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
    audio.set_nitro(true);
    EXPECT_TRUE(audio.nitro_player().is_playing());
    EXPECT_DOUBLE_EQ(audio.nitro_player().playback_position(), 0.0);
    // A step of no time applies the new fade's starting level, which shows that it begins at -60
    // dB and not where the dropped one had got to.
    audio.process(0.0);
    EXPECT_DOUBLE_EQ(audio.nitro_player().volume_db(), -60.0);
}

TEST_F(GameAudioTest, DumpWritesTheSixClipsAsMono16BitWav) {
    const auto dir = std::filesystem::temp_directory_path() / ("zelmor-sfx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The dump reports each file on standard output, so the capture must surround the call. The
    // lines are then checked against the files.
    testing::internal::CaptureStdout();
    EXPECT_EQ(audio.dump_clips(dir.string()), 6);
    const std::string log = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (const char* name : GameAudio::DUMPED_CLIPS) {
        const auto path = dir / ("sfx-" + std::string(name) + ".wav");
        // The newline in the search makes the path match to the end of its line. Each position
        // found becomes the lower bound for the next, which proves the lines come in the order of
        // DUMPED_CLIPS.
        size_t line = log.find("SFX " + path.string() + "\n");
        ASSERT_NE(line, std::string::npos) << name;
        EXPECT_GE(line, at) << "order of " << name;
        at = line;
        eng::AudioClip back = eng::load_audio_file(path.string());
        EXPECT_EQ(back.rate(), 22050);
        EXPECT_EQ(back.channels(), 1);
        // The samples are compared for equality because 16-bit samples survive a 16-bit WAV
        // unchanged.
        EXPECT_EQ(back.samples(), audio.clip(name)->samples()) << name;
    }
    std::filesystem::remove_all(dir);
}

// At start-up the sounds are made on a thread of their own while the window opens: the player
// made from them is the one that synthesises them itself, sample for sample, and plays at once.
TEST(GameAudioAhead, SoundsMadeOnAnotherThreadAreTheOnesMadeInPlace) {
    std::future<zelmor::StartupWork> abandoned = zelmor::begin_startup_work(); // never taken: nothing held
    std::future<zelmor::StartupWork> ahead = zelmor::begin_startup_work();
    eng::AudioMixer here_mixer, ahead_mixer;
    here_mixer.open(true);
    ahead_mixer.open(true);
    GameAudio here(here_mixer);
    // get() waits until the work is done and may be called only once on a future, so the sounds
    // are taken here in one go.
    GameAudio made_ahead(ahead_mixer, ahead.get().sounds);
    // Empty clips count as different, or two sounds that both failed to be made would pass as
    // equal.
    auto same = [](const eng::AudioClip& a, const eng::AudioClip& b) {
        return !a.empty() && a.samples() == b.samples() && a.rate() == b.rate() && a.loops() == b.loops();
    };
    for (const char* name : {"pickup", "shield", "boost", "swerve", "horn", "siren", "crash", "sbro", "thunder",
                             "graze", "jump", "backfire", "stare", "rev"}) {
        ASSERT_NE(made_ahead.clip(name), nullptr) << name;
        EXPECT_TRUE(same(*made_ahead.clip(name), *here.clip(name))) << name;
    }
    EXPECT_TRUE(same(made_ahead.music_player().clip(), here.music_player().clip()));
    EXPECT_TRUE(same(made_ahead.engine_player().clip(), here.engine_player().clip()));
    EXPECT_TRUE(same(made_ahead.nitro_player().clip(), here.nitro_player().clip()));
    EXPECT_TRUE(made_ahead.music_player().is_playing());
    EXPECT_TRUE(made_ahead.engine_player().is_playing());
    made_ahead.play("crash");
    EXPECT_TRUE(made_ahead.sfx_player(0).is_playing());
}

TEST(GameAudioVoice, MissingVoiceIsLoggedAndLeftOut) {
    const auto dir = std::filesystem::temp_directory_path() / ("zelmor-noassets-" + std::to_string(::getpid()));
    // The game's folder, its font there and its voice not: a folder without any of the game's
    // files is said missing as a whole, once at launch.
    std::filesystem::create_directories(dir / "fonts");
    std::filesystem::copy_file(std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf",
                               dir / "fonts/RobotoCondensed-Bold.ttf");
    ::setenv("ZELMOR_ASSETS", dir.c_str(), 1);
    eng::AudioMixer mixer;
    mixer.open(true);
    testing::internal::CaptureStdout();
    // The voice is looked for during construction, so the assets variable must be set and the
    // output captured before this line.
    GameAudio audio(mixer);
    const std::string log = testing::internal::GetCapturedStdout();
    ::unsetenv("ZELMOR_ASSETS");
    EXPECT_NE(log.find("sbro"), std::string::npos);
    EXPECT_EQ(audio.clip("sbro"), nullptr);
    // A missing clip acts like an unknown name: no player is taken and the index stays at 0.
    audio.play("sbro");
    EXPECT_EQ(audio.sfx_index(), 0);
    EXPECT_NE(audio.clip("crash"), nullptr);
    std::filesystem::remove_all(dir);
}

// A phone's speaker, roughly: the mix through a second-order 300 Hz high-pass (Butterworth).
eng::Loudness through_small_speaker(const eng::AudioClip& clip) {
    const double pi = 3.14159265358979323846, w = 2 * pi * 300.0 / clip.rate();
    // The alpha of a second-order section is sin(w) / 2Q. Butterworth means Q = 1/√2, which leaves
    // sin(w) / √2. Every coefficient is divided by a0, so the loop below needs no division for it.
    const double alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    const int ch = clip.channels();
    std::vector<float> out(clip.samples().size());
    for (int k = 0; k < ch; ++k) {
        // Samples are interleaved, so each channel is filtered on its own, stepping by the channel
        // count and starting from a cleared history. Sharing the history would mix one side into
        // the other.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = size_t(k); i < out.size(); i += size_t(ch)) {
            // b0 appears twice because a high-pass has equal first and third coefficients.
            // Dividing by 32768 brings 16-bit samples to the range -1 to 1.
            const double x = clip.samples()[i] / 32768.0, y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            // The older values must be shifted before the newer ones are overwritten.
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            out[i] = float(y);
        }
    }
    eng::LoudnessMeter meter(clip.rate(), ch);
    // The meter takes a count of frames, not samples: 1000 stereo samples are 500 frames.
    meter.add(out.data(), out.size() / size_t(ch));
    return meter.result();
}

} // namespace

TEST_F(GameAudioTest, TheMusicStepsBackUnderTheFilmAndComesBackAfter) {
    const double level = audio.music_player().volume_db();
    audio.set_music_ducked(true);
    // The drop is immediate, with no frame run in between; only the return is gradual.
    EXPECT_NEAR(audio.music_player().volume_db(), level + GameAudio::MUSIC_DUCK_DB, 1e-9);
    EXPECT_TRUE(audio.music_player().is_playing()) << "it plays on, lower";
    audio.set_music_ducked(false);
    frames(int(GameAudio::MUSIC_RETURN * 60 / 2));
    EXPECT_LT(audio.music_player().volume_db(), level - 3);
    // Each half is cut to whole frames and can lose part of one, so two more frames make sure the
    // return has ended.
    frames(int(GameAudio::MUSIC_RETURN * 60 / 2) + 2);
    EXPECT_NEAR(audio.music_player().volume_db(), level, 1e-9);
}

TEST(GameStereo, TheEngineFollowsTheScooterAcrossTheLanes) {
    zelmor::testing::GameHarness h;
    h.start_run();
    // The second call starts from the lane the first one reached, so the order matters: three
    // steps left to one edge, then three right to the other.
    auto engine_pan_in = [&h](int step) {
        h->_change_lane(step);
        h.step(40); // the slide is over
        return h->audio->engine_player().pan();
    };
    const double left = engine_pan_in(-3), right = engine_pan_in(+3);
    EXPECT_LT(left, -0.1);
    EXPECT_GT(right, 0.1);
    EXPECT_NEAR(left, -right, 1e-9) << "the outer lanes lie alike about the middle";
    EXPECT_LE(right, zelmor::STEREO_WIDTH) << "a gentle image";
    EXPECT_DOUBLE_EQ(h->audio->nitro_player().pan(), right) << "the nitro with it";
}

TEST(GameLoudness, AMinuteOfTheAutopilotIsAsLoudAsMobileGamesAndNeverPeaksOver) {
    // Declared outside the block so that the folder, and the recording in it, outlive the game
    // that wrote it.
    test::TempDir dir;
    {
        zelmor::testing::GameHarness h({.switches = {"auto", "recordaudio"}, .user_data = dir.path()});
        h.finish_startup();
        ASSERT_TRUE(h.app().audio()->recording());
        EXPECT_DOUBLE_EQ(h.app().audio()->master_volume_db(), GameAudio::MASTER_DB);
        // 3600 frames, the 60 seconds that the measured length is checked against below.
        h.step(60 * 60);
    } // closing the mixer finishes the file
    const eng::AudioClip mix = eng::load_audio_file((std::filesystem::path(dir.path()) / "mix.wav").string());
    const eng::Loudness l = eng::measure_loudness(mix);
    EXPECT_NEAR(l.seconds, 60.0, 0.1);
    EXPECT_NEAR(l.integrated_lufs, -16.0, 2.0);
    EXPECT_LE(l.true_peak_dbtp, -1.0);
    // On a phone's speaker it stays nearly as loud: the rumble under 300 Hz is not all it has.
    EXPECT_LT(l.integrated_lufs - through_small_speaker(mix).integrated_lufs, 4.0);
    // In stereo, gently: the sides differ (the scooter and the traffic are placed), the middle leads.
    double mid = 0, side = 0;
    ASSERT_EQ(mix.channels(), 2);
    for (size_t i = 0; i + 1 < mix.samples().size(); i += 2) {
        const double l = mix.samples()[i], r = mix.samples()[i + 1];
        // The halves usually found in mid and side are left out, since they cancel in the ratio.
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    // These sums are energies, hence 10 and not 20. A pair of 5 and 3 gives 64 against 4, about
    // -12 dB and within the bounds. Two identical sides would give minus infinity and fail the
    // lower one.
    const double side_db = 10 * std::log10(side / mid);
    EXPECT_GT(side_db, -20.0);
    EXPECT_LT(side_db, -6.0);
}
