// The application: opens the window (or runs headless), owns the renderer, the scene tree, the
// device services and the shared gameplay generator, and runs the frame loop.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/app_info.hpp"
#include "engine/canvas_item.hpp"
#include "engine/device.hpp"
#include "engine/frame_stats.hpp"
#include "engine/gamepad.hpp"
#include "engine/options.hpp"
#include "engine/render_scale.hpp"
#include "engine/renderer.hpp"
#include "engine/replay.hpp"
#include "engine/rng.hpp"
#include "engine/scene_tree.hpp"
#include "engine/signal.hpp"

struct SDL_Window;
union SDL_Event;

namespace eng {

class AudioMixer;
class HttpClient;

class App {
public:
    enum class Display {
        AUTO,      // a window, or nothing drawn with --headless
        OFFSCREEN, // drawn by the software renderer into a picture; no window (tests, benchmarks)
    };
    // `info` describes the application the engine runs (its name, files and switches).
    // `meanwhile` runs once the locale and environment are set and before the window and its
    // renderer are made, which hold the main thread for about a tenth of a second: it can start
    // the application's own work on threads of their own.
    App(Options options, AppInfo info, Display display = Display::AUTO, const std::function<void()>& meanwhile = {});
    explicit App(Options options, Display display = Display::AUTO) : App(std::move(options), AppInfo{}, display) {}
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Empty when start-up worked; otherwise one line saying why it did not.
    const std::string& error() const { return error_; }

    SceneTree& tree() { return *tree_; }
    Renderer& renderer() { return *renderer_; }
    Device& device() { return device_; }
    // The shared gameplay generator (seeded by --seed, else from the clock).
    Rng& random() { return random_; }
    AudioMixer* audio() { return audio_.get(); }
    // Polled once a frame, before the tree's step; its replies arrive on this thread.
    HttpClient& http() { return *http_; }
    const Options& options() const { return options_; }
    const AppInfo& info() const { return info_; }
    const std::string& user_data_dir() const { return user_data_; }
    // Opened with a window; headless programs (tests) open them themselves.
    Gamepads& gamepads() { return gamepads_; }

    // The window's size when not fullscreen (the last one it had), and whether it is fullscreen.
    struct WindowState {
        int width = 0, height = 0;
        bool fullscreen = false;
        bool operator==(const WindowState&) const = default;
    };
    bool has_window() const { return window_ != nullptr; }
    WindowState window_state() const;
    // The size a new window opens at, on a display whose usable area is usable_w x usable_h: the
    // one asked for, else portrait 9:16 at 85 % of the usable height. A remembered size that no
    // longer fits the display falls back to that default.
    static std::pair<int, int> initial_window_size(const Options& options, int usable_w, int usable_h);

    void set_clear_color(Color c) { clear_ = c; }
    Color clear_color() const { return clear_; }
    // The start-up's cover: an opaque layer over the whole view, among the root's children. A
    // window's first frame shows it alone (beside the off-screen targets, which count the frames
    // they are drawn in): what lies beneath waits for the second frame, still behind it, and with
    // it every picture's first upload and the driver's first compile of each way of drawing.
    void set_startup_cover(CanvasLayer* cover) { startup_cover_ = cover; }

    // Runs frames until the tree asks to quit, the window closes, SIGINT or SIGTERM comes or
    // --quit-after is reached.
    int run();
    // The signal that stopped run(), or 0.
    static int stop_signal();
    // One frame: events, the tree's step with the frame time, drawing. Tests drive this directly.
    void step_frame(double delta);
    // Writes the view's picture as PNG; false when nothing is drawn or the file cannot be written.
    bool save_screenshot(const std::string& path);
    // Feeds an input event as if it came from the window (tests).
    void inject(const InputEvent& e) { _dispatch(e); }

    // Replays (app_replay.cpp). A file of the user data directory that the run depends on as it was
    // when the run began (the settings): a recording keeps its contents, a replay puts them back.
    // `contents` is what the recording keeps (the game may leave out what a replay does not need,
    // such as a credential); empty keeps nothing, and the replay starts without the file.
    void keep_in_recordings(const std::string& file_name, std::string contents);
    bool recording() const { return recorder_ != nullptr; }
    // Playing a recording back (its settings in a scratch directory of its own).
    bool replaying() const { return replay_ != nullptr; }
    // Called with the automatic render scale once it has settled on one other than the last kept,
    // for the next launch to start there. Never for a forced scale, a headless run, a run at
    // --fixed-fps or a replay.
    void set_scale_keeper(std::function<void(double)> keep) { scale_keeper_ = std::move(keep); }
    // The game's state as a number: a recording keeps it once a second of game time, a replay
    // checks it there. Without one, only the shared generator is compared.
    void set_state_hash(std::function<uint64_t()> hash) { state_hash_ = std::move(hash); }
    // A fact of the platform that the run's flow turns on and a replay cannot work out for itself
    // (whether a picture, made at the window's detail and in the frames its making took, is there
    // yet): `live` is the platform's answer. Recordings keep it; a replay (and --verify, once
    // its run has started) gets back what the recording says in its place. `fact` names the
    // question, below MAX_FACTS, for the game to choose.
    bool recorded_fact(unsigned fact, bool live);

    // Ranked runs (app_verify.cpp). A recording of one run alone, from the tap that started it to
    // its end: what it started from (its seed, the switches, the settings) and its frames. The
    // game begins it as the run starts (the tap's own event is not in it) and ends it as the run
    // ends; the frame under way is the last one in it. --verify plays one back.
    bool begin_run_recording(const std::string& path, ReplayStart start);
    void end_run_recording();
    // A run left unfinished (another began): its recording stops where it is, without its end.
    void abandon_run_recording() { run_recorder_.reset(); }
    bool recording_run() const { return run_recorder_ != nullptr; }
    // What --verify asks of the game: whether a run can start now, to start one on a seed, and
    // once it has ended, its score and distance.
    struct RunHooks {
        std::function<bool()> ready;
        std::function<void(uint64_t seed)> start;
        std::function<bool()> over;
        std::function<int64_t()> score;
        std::function<double()> distance;
    };
    void set_run_hooks(RunHooks hooks) { run_hooks_ = std::move(hooks); }

    // The window lost (false) or regained (true) focus; on a phone, going to the background.
    Signal<bool> focus_changed;

    uint64_t frames() const { return frames_; }
    // Frame-time telemetry; last() is the latest second's summary once has_second().
    const FrameStats& frame_stats() const { return frame_stats_; }
    // The scale the world is drawn at (1: the view's full resolution).
    double render_scale() const { return renderer_ ? renderer_->world_scale() : 1.0; }

private:
    bool _begin_replay();
    void _begin_recording();
    ReplayWriter& _recording();
    double _record_frame(double delta);
    void _after_frame(double delta);
    int _play_replay();
    bool _begin_verify();
    int _play_verify();
    void _record_run_frame(double delta, bool fixed);
    void _after_run_frame(double delta);
    void _record_run_input(const InputEvent& e);
    int _finish_recording(int code);
    uint64_t _state_hash() const;
    void _dispatch(const InputEvent& e);
    void _focus(bool focused);
    int _run_frames();
    // One frame of the loop, `real_seconds` after the last began; false when the loop must end
    // (quit, the window closed, --quit-after reached).
    bool _loop_frame(double real_seconds);
    // What follows the last frame: the screenshot asked for; the program's exit code.
    int _after_loop(int code);
    void _poll_events();
    void _handle(const SDL_Event& e);
    void _toggle_fullscreen();
    void _set_window_icon();
    void _record_frame_times(double step_ms, double busy_ms);
    void _render_first_frame();

    Options options_;
    AppInfo info_;
    std::string error_;
    std::string user_data_;
    Device device_;
    Rng random_;
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<AudioMixer> audio_;
    std::unique_ptr<HttpClient> http_;
    SDL_Window* window_ = nullptr;
    int windowed_w_ = 0, windowed_h_ = 0;
    Gamepads gamepads_;
    bool sdl_video_ = false;
    bool sdl_events_ = false; // started before the sound's thread, see the constructor
    bool quit_ = false;
    Color clear_{0, 0, 0, 1};
    Handle<CanvasLayer> startup_cover_;
    uint64_t frames_ = 0;
    double fps_clock_ = 0;
    int fps_frames_ = 0;
    uint64_t fps_start_ms_ = 0;
    FrameStats frame_stats_;
    RenderScaleChooser scale_chooser_;
    bool auto_scale_ = false;
    std::function<void(double)> scale_keeper_;
    double kept_scale_ = 0;
    std::FILE* frame_stats_file_ = nullptr;
    double peak_mem_mb_ = 0; // the highest resident memory written to it so far
    double last_present_ms_ = -1;
    // The least the last frame's work took as the loop saw it, taken into its busy time once: in
    // the browser the drawing is done in the GPU process, which the frame does not wait for, and
    // shows only as the next frame coming late (app_loop_web.cpp). 0 where the loop waits for it.
    double seen_work_ms_ = 0;
    // replays
    uint64_t seed_ = 0;
    std::unique_ptr<ReplayWriter> recorder_;
    std::unique_ptr<ReplayReader> replay_;
    ReplayStart start_;
    bool start_written_ = false;
    std::function<uint64_t()> state_hash_;
    double game_time_ = 0, next_check_ = 1;
    std::string replay_dir_; // the replay's own user data directory, removed at the end
    // ranked runs
    std::unique_ptr<ReplayWriter> run_recorder_;
    bool run_ending_ = false;
    double run_time_ = 0, next_run_check_ = 1;
    std::unique_ptr<ReplayReader> verify_;
    RunHooks run_hooks_;
    RecordedFacts facts_;
    bool facts_recorded_ = false; // the facts come from the replay's recording
    bool stepping_ = false;       // inside a frame's step, of step_delta_ seconds
    // Frames that give back time the loop did not run (a browser's hidden tab): stepped and
    // recorded, not drawn, and input and replies wait for the frames after them.
    bool catching_up_ = false;
    double step_delta_ = 0;
};

} // namespace eng
