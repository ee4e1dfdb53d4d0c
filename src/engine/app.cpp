#include "engine/app.hpp"

#include <SDL.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

#include "engine/atomic_file.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_opening.hpp"
#include "engine/detail/stop_signals.hpp"
#include "engine/frame_stats.hpp"
#include "engine/http_client.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "engine/paths.hpp"
#include "engine/translate.hpp"

namespace eng {

namespace {
const Vec2 VIEW{1080, 1920};

uint64_t clock_seed() {
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x9e3779b97f4a7c15ULL;
}

Key map_key(SDL_Keycode k) {
    switch (k) {
    case SDLK_LEFT: return Key::LEFT;
    case SDLK_RIGHT: return Key::RIGHT;
    case SDLK_UP: return Key::UP;
    case SDLK_DOWN: return Key::DOWN;
    case SDLK_SPACE: return Key::SPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::ENTER;
    case SDLK_ESCAPE: return Key::ESCAPE;
    case SDLK_BACKSPACE: return Key::BACKSPACE;
    case SDLK_F3: return Key::F3;
    case SDLK_p: return Key::P;
    case SDLK_m: return Key::M;
    default: return Key::OTHER;
    }
}
} // namespace

App::App(Options options, AppInfo info, Display display, const std::function<void()>& meanwhile)
    : options_(std::move(options)), info_(std::move(info)) {
    tree_ = std::make_unique<SceneTree>();
    if (!_begin_replay() || !_begin_verify()) {
        renderer_ = make_null_renderer();
        return;
    }
    seed_ = options_.seed ? *options_.seed : clock_seed();
    random_.set_seed(seed_);
    user_data_ = options_.user_data.empty() ? default_user_data_dir(info_) : options_.user_data;
    if (!ensure_directory(user_data_)) log_warning("user data directory not created: %s", user_data_.c_str());
    init_translations(info_.translation_domain, locale_dir(info_));
    // A replay talks to no one: what the servers said during the recorded run is in the recording.
    // A verifier neither: a ranked run's ride takes nothing from the board (its replies touch texts
    // alone), so its requests wait for replies that never come.
    http_ =
        std::make_unique<HttpClient>(replay_ || verify_ ? HttpClient::Source::RECORDING : HttpClient::Source::NETWORK);
    if (!options_.frame_stats.empty()) {
        frame_stats_file_ = std::fopen(options_.frame_stats.c_str(), "w");
        if (!frame_stats_file_) {
            error_ = "cannot write the frame times to " + options_.frame_stats + ": " + std::strerror(errno);
            renderer_ = make_null_renderer();
            return;
        }
    }
    tree_->view_size = VIEW;
    bool window = display == Display::AUTO && !options_.headless;
    if (window) {
        // A window's pictures come and go in the driver's heap; a headless run would only pay
        // for the mapping of every large block.
        return_large_blocks_when_freed();
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // a finger is handled once, as a touch
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    }
    // Sound: a device where there is one and a window; otherwise the players run silently. The
    // device opens while the window is made (the hints are all set by now); the future's end, with
    // this constructor's, waits for it before anything plays.
    audio_ = std::make_shared<AudioMixer>();
    const bool silent = options_.headless || display == Display::OFFSCREEN;
    // SDL's event loop, started here rather than by whichever subsystem comes first: SDL starts
    // and counts its subsystems without a lock, so the sound's thread starts its driver alone.
    if (!silent) sdl_events_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    std::future<bool> audio_opened = open_audio_meanwhile(audio_, silent);
    if (meanwhile) meanwhile();

    if (window) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ =
                std::string("no display available (") + SDL_GetError() + "); try it under xvfb-run, or with --headless";
            renderer_ = make_null_renderer();
            return;
        }
        sdl_video_ = true;
        // Without a display SDL quietly picks a driver that shows nothing; unless asked for by
        // name, that is no display at all.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            error_ = "no display available; try it under xvfb-run, or with --headless";
            renderer_ = make_null_renderer();
            return;
        }
        SDL_Rect usable{0, 0, 1280, 1024};
        SDL_GetDisplayUsableBounds(0, &usable);
        auto [w, h] = initial_window_size(options_, usable.w, usable.h);
        windowed_w_ = w;
        windowed_h_ = h;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(info_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            error_ = std::string("cannot open a window: ") + SDL_GetError();
            renderer_ = make_null_renderer();
            return;
        }
        SDL_SetWindowMinimumSize(window_, 180, 320);
        _set_window_icon();
        gamepads_.open();
        renderer_ = make_window_renderer(window_, VIEW, !options_.fixed_fps, options_.software);
        if (!renderer_) {
            error_ = std::string("cannot draw into the window: ") + SDL_GetError();
            renderer_ = make_null_renderer();
            return;
        }
    } else if (display == Display::OFFSCREEN) {
        renderer_ = make_offscreen_renderer(VIEW);
        if (!renderer_) {
            error_ = "cannot create the off-screen renderer";
            renderer_ = make_null_renderer();
        }
    } else {
        renderer_ = make_null_renderer();
    }
    audio_opened.wait();
    if (window_) {
        // The world's resolution: fixed by the option, else chosen from the frame times as they come.
        renderer_->set_world_scale(options_.render_scale.value_or(1.0));
        renderer_->set_low_detail(options_.render_scale && *options_.render_scale <= RenderScaleChooser::LOWEST);
        auto_scale_ = !options_.render_scale;
        if (auto_scale_ && options_.remembered_scale != 0 && !options_.fixed_fps && options_.replay.empty()) {
            if (scale_chooser_.start_at(options_.remembered_scale)) {
                renderer_->set_world_scale(scale_chooser_.scale());
                renderer_->set_world_nearest(scale_chooser_.nearest());
                kept_scale_ = scale_chooser_.scale();
            } else {
                log_line("the remembered render scale %g is not one of the steps: starting at 1",
                         options_.remembered_scale);
            }
        }
    }
    device_._set(VIEW, renderer_->draws(), options_.game_args, info_.release);
    device_._set_vibrator([this](int msec) { gamepads_.rumble(msec); });
    _begin_recording();
}

std::pair<int, int> App::initial_window_size(const Options& o, int usable_w, int usable_h) {
    const bool asked = o.window_w > 0 && o.window_h > 0;
    if (asked && (!o.window_remembered || (o.window_w <= usable_w && o.window_h <= usable_h)))
        return {o.window_w, o.window_h};
    const int h = std::max(320, int(usable_h * 0.85));
    return {h * 9 / 16, h};
}

App::WindowState App::window_state() const {
    if (!window_) return {};
    return {windowed_w_, windowed_h_, (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0};
}

App::~App() {
    if (recorder_) _finish_recording(0);
    gamepads_.close();
    tree_.reset(); // nodes first: they hold textures the renderer made (and await replies)
    http_.reset(); // whatever is still in flight is dropped, not waited for
    renderer_.reset();
    audio_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (sdl_events_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (frame_stats_file_) std::fclose(frame_stats_file_);
    if (!replay_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replay_dir_, ec);
    }
}

void App::_toggle_fullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Back to the window's own size: without a window manager to restore it, the window would
    // keep the display's size (and be remembered at it).
    if (full) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
}

void App::_set_window_icon() {
    if (info_.window_icon.empty()) return;
    auto icon = Image::load(asset_path(info_, info_.window_icon));
    if (!icon) return; // the loader has said why; the window keeps the desktop's default
    // One size goes to the window manager, which scales it for title bars and task switchers:
    // 64 px is a whole multiple of the 16 and 32 px it shows most.
    constexpr int SIDE = 64;
    Image scaled = icon->width() == SIDE && icon->height() == SIDE ? *icon : icon->resized(SIDE, SIDE);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(scaled.data(), SIDE, SIDE, 32, SIDE * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log_warning("window icon not set: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void App::_handle(const SDL_Event& e) {
    auto to_view = [this](double wx, double wy) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        return Letterbox::fit({double(ww), double(wh)}, VIEW).window_to_view({wx, wy});
    };
    if (gamepads_.handle(e, [this](const InputEvent& pad) { _dispatch(pad); })) return;
    InputEvent ev;
    switch (e.type) {
    case SDL_QUIT: quit_ = true; return;
    case SDL_WINDOWEVENT:
        // A browser's hidden tab is hidden, not minimised; either way the player is gone.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN)
            _focus(false);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _focus(true);
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            renderer_->window_resized();
            // Fullscreen fills the display; the size to come back to is the window's own.
            if (!(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)))
                SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        }
        return;
    case SDL_APP_WILLENTERBACKGROUND: _focus(false); return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PRESS : InputEvent::Type::RELEASE;
        ev.position = to_view(e.button.x, e.button.y);
        ev.button = e.button.button;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        ev.type = InputEvent::Type::MOTION;
        ev.position = to_view(e.motion.x, e.motion.y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PRESS
                  : e.type == SDL_FINGERUP ? InputEvent::Type::RELEASE
                                           : InputEvent::Type::MOTION;
        ev.position = to_view(e.tfinger.x * ww, e.tfinger.y * wh);
        ev.touch = true;
        ev.button = int(e.tfinger.fingerId);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
            _toggle_fullscreen();
            return;
        }
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
            tree_->quit(0);
            return;
        }
        ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KEY_DOWN : InputEvent::Type::KEY_UP;
        ev.key = map_key(e.key.keysym.sym);
        ev.repeat = e.key.repeat != 0;
        break;
    case SDL_MOUSEWHEEL:
        ev.type = InputEvent::Type::WHEEL;
        ev.wheel = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0);
        ev.position = to_view(e.wheel.mouseX, e.wheel.mouseY);
        break;
    case SDL_TEXTINPUT: {
        // One event per character typed; the game only wants plain ones.
        const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
        for (; *t; ++t) {
            if (*t >= 0x80) continue;
            InputEvent text;
            text.type = InputEvent::Type::TEXT;
            text.character = *t;
            _dispatch(text);
        }
        return;
    }
    default: return;
    }
    _dispatch(ev);
}

void App::_poll_events() {
    if (!sdl_video_ && !gamepads_.is_open()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) _handle(e);
}

void App::step_frame(double delta) {
    const auto start = std::chrono::steady_clock::now();
    if (!catching_up_) {
        _poll_events();
        // Before the frame is recorded: its replies, like its input, come ahead of it in a recording.
        http_->poll();
    }
    delta = _record_frame(delta);
    // Frame times are read by the window (the render scale, the F3 overlay) and --frame-stats;
    // a headless run without the file skips the clock reads.
    const bool timed = !catching_up_ && (window_ || frame_stats_file_);
    const double cpu0 = timed ? thread_cpu_ms() : 0;
    stepping_ = true;
    step_delta_ = delta;
    tree_->step(delta);
    stepping_ = false;
    facts_.end_frame();
    audio_->update(delta);
    const double step_ms = timed ? thread_cpu_ms() - cpu0 : 0;
    if (!catching_up_) {
        if (frames_ == 0 && window_) _render_first_frame();
        else renderer_->render(*tree_, clear_);
    }
    if (++frames_ == 1 && window_) log_line("first frame shown %.0f ms after launch", ms_since_launch());
    if (timed)
        _record_frame_times(
            step_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    _after_frame(delta);
    if (catching_up_) return;
    // Frames per second, measured on the real clock.
    ++fps_frames_;
    uint64_t now = device_.ticks_msec();
    if (fps_start_ms_ == 0) fps_start_ms_ = now;
    if (now - fps_start_ms_ >= 1000) {
        device_._set_fps(fps_frames_ * 1000.0 / double(now - fps_start_ms_));
        fps_frames_ = 0;
        fps_start_ms_ = now;
    }
}

namespace {
// Whatever in the subtree must still be drawn over the cover, or counts the frames it is drawn in.
bool draws_over(const Node* n, int cover_layer) {
    if (n->draw_kind() == Node::DrawKind::VIEWPORT) return true;
    if (n->draw_kind() == Node::DrawKind::LAYER && static_cast<const CanvasLayer*>(n)->layer >= cover_layer)
        return true;
    for (const auto& c : n->children())
        if (draws_over(c.get(), cover_layer)) return true;
    return false;
}
} // namespace

void App::_render_first_frame() {
    CanvasLayer* cover = startup_cover_.get();
    Node* root = tree_->root();
    std::vector<Node*> hidden;
    if (cover && cover->visible && root && cover->parent() == root) {
        for (const auto& c : root->children()) {
            if (c.get() == cover || !c->visible || draws_over(c.get(), cover->layer)) continue;
            c->visible = false;
            hidden.push_back(c.get());
        }
    }
    renderer_->render(*tree_, clear_);
    // Nothing ran in between: they are as the frame left them.
    for (Node* n : hidden) n->visible = true;
}

void App::_record_frame_times(double step_ms, double busy_ms) {
    using clock = std::chrono::steady_clock;
    const double now = std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
    if (last_present_ms_ < 0) last_present_ms_ = now;
    const RenderStats& rs = renderer_->stats();
    FrameTimes f{now - last_present_ms_,           step_ms,    rs.walk_ms, rs.submit_ms,
                 std::max(busy_ms, seen_work_ms_), rs.prepared};
    seen_work_ms_ = 0;
    last_present_ms_ = now;
    if (!frame_stats_.add(f, now, render_scale(), resident_memory_mb)) return;
    // Pictures come and go in the driver's heap, and their freed pages stay in the middle of it
    // unless handed back: tens of MB after a minute in a window.
    return_free_memory();
    // The first seconds are the start-up's bakes behind their cover: not a measure of the game.
    if (auto_scale_ && frame_stats_.last().t > 2) {
        // By the frames that drew the scene alone: a bake's frame costs what it costs at any scale.
        renderer_->set_world_scale(scale_chooser_.add_second(frame_stats_.last().scene_p99));
        renderer_->set_low_detail(scale_chooser_.low_detail());
        if (scale_chooser_.nearest() != renderer_->world_nearest())
            log_line("%s", scale_chooser_.nearest()
                               ? "over the frame budget at the lowest render scale: the world is sampled nearest"
                               : "the world is sampled smoothly again");
        renderer_->set_world_nearest(scale_chooser_.nearest());
        if (scale_keeper_ && scale_chooser_.settled() && scale_chooser_.scale() != kept_scale_ && !options_.headless &&
            !options_.fixed_fps && !replaying()) {
            kept_scale_ = scale_chooser_.scale();
            scale_keeper_(kept_scale_);
        }
    }
    if (frame_stats_file_) {
        const FrameSecond& s = frame_stats_.last();
        // Where the backend holds pictures, what it holds (the driver's copies are most of a
        // window's memory), and at each new peak of the resident memory, a line of what it is.
        if (const size_t held = renderer_->held_bytes(); held > 0) {
            std::fprintf(frame_stats_file_, "%s gpu=%.0f\n", s.line().c_str(), double(held) / (1024.0 * 1024.0));
            if (s.mem_mb > peak_mem_mb_) {
                peak_mem_mb_ = s.mem_mb;
                std::fprintf(frame_stats_file_, "# %d s, %.0f MB resident: %s\n", s.t, s.mem_mb,
                             renderer_->held_summary().c_str());
            }
        } else {
            std::fprintf(frame_stats_file_, "%s\n", s.line().c_str());
        }
        std::fflush(frame_stats_file_);
    }
}

bool App::save_screenshot(const std::string& path) {
    auto img = renderer_->capture_view(*tree_);
    if (!img) {
        log_warning("no picture to save (nothing is drawn without a display)");
        return false;
    }
    const std::string png = img->encode_png();
    if (png.empty() || !write_file_atomic(path, png, {.mode = 0644})) {
        log_warning("picture not written: %s", path.c_str());
        return false;
    }
    return true;
}

namespace detail {

namespace {
volatile std::sig_atomic_t stopped_by = 0;
extern "C" void on_stop_signal(int signal) { stopped_by = signal; }
} // namespace

StopSignals::StopSignals() {
    stopped_by = 0;
    struct sigaction on {};
    on.sa_handler = on_stop_signal;
    sigemptyset(&on.sa_mask);
    on.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &on, &old_int_);
    sigaction(SIGTERM, &on, &old_term_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
}

int stop_signal_caught() { return stopped_by; }

} // namespace detail

int App::stop_signal() { return detail::stop_signal_caught(); }

bool App::_loop_frame(double real_seconds) {
    if (quit_ || tree_->quit_requested() || stop_signal()) return false;
    if (options_.quit_after && int64_t(frames_) >= *options_.quit_after) return false;
    const double fixed = options_.fixed_fps ? 1.0 / *options_.fixed_fps : 0.0;
    step_frame(fixed > 0 ? fixed : frame_time_of_micros(frame_micros(std::clamp(real_seconds, 0.0, MAX_FRAME_TIME))));
    return true;
}

int App::_after_loop(int code) {
    // A screenshot asked for and not written is a failed run, whatever the game says.
    if (!options_.screenshot.empty() && !save_screenshot(options_.screenshot) && code == 0) code = 1;
    return code;
}

} // namespace eng

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: libraries stay mapped until the process ends. SDL unloads the GL driver
// when the window closes; LeakSanitizer, which looks at exit, could then neither follow the
// pointers the driver keeps in its globals nor name it, and would report its caches as leaks of
// an unknown module.
extern "C" int dlclose(void*) { return 0; }
#endif
