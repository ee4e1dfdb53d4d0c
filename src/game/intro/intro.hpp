// The intro film: 145 pictures at 24 a second over a sound track of its own. The pictures are
// decoded on a background thread twelve ahead of the one shown, so the film never holds them all;
// it follows the frame clock and drops pictures rather than slowing down when frames are long.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "engine/canvas_item.hpp"
#include "engine/label.hpp"
#include "engine/signal.hpp"

namespace eng {
class PictureLoader;
}

namespace zelmor {

class Intro : public eng::CanvasItem {
public:
    static constexpr double FPS = 24.0;
    static constexpr int FRAMES = 145;
    static constexpr const char* SOUND = "video/intro.ogg"; // under the assets folder
    static constexpr int AHEAD = 12;
    // The film's moments, by picture: the rider's stare into the camera, the rider in the saddle,
    // the kick start.
    static constexpr int STARE_AT = 40;
    static constexpr int MOUNTED_AT = 84;
    static constexpr int KICK_AT = 98;
    // Where the pictures show the scooter's exhaust and tail lamp, as fractions of their size.
    static constexpr eng::Vec2 EXHAUST{0.619, 0.829};
    static constexpr eng::Vec2 TAIL_LAMP{0.5, 0.854};

    bool skippable = true;
    eng::Vec2 screen{1080, 1920};
    double _clock = 0;
    int _shown = -1;
    bool _done = false;

    eng::Signal<> finished; // once, when the film ends or is skipped
    eng::Signal<> stare, mounted, kick;

    // The sound track plays on a player of `mixer` (none: a silent film).
    explicit Intro(eng::AudioMixer* mixer);
    ~Intro() override;

    void start(eng::Vec2 view_size);
    void skip();
    void process(double delta) override;

    // "assets/video/frames/f%03d.jpg"; the folder can be moved for tests and benchmarks.
    static std::string frame_path(int n);
    static void set_frames_dir(std::string dir);
    // Whether the film's first picture is there: without it there is no film to show.
    static bool has_pictures();
    // The sound track, decoded once.
    static const eng::AudioClip& track();

    // What is on screen, for the game's answers to the moments and for tests.
    const eng::TextureRef& picture() const;
    double picture_scale() const;
    // A point of the picture, given as fractions of its size, on screen.
    eng::Vec2 to_screen(eng::Vec2 fraction) const;
    eng::Label* skip_label() const { return skip_label_; }
    const eng::AudioPlayer& sound() const { return sound_; }
    size_t pictures_in_flight() const;
    size_t bytes_in_flight() const;

private:
    void _request(int n);
    void _show(int n);
    void _finish();
    void _send_moments();

    std::unique_ptr<eng::PictureLoader> loader_;
    std::set<int> requested_; // asked of the loader and not yet taken or dropped
    eng::AudioPlayer sound_;
    eng::Sprite* picture_ = nullptr;
    // The pictures follow one another in one texture: a window's copy of it is made once and only
    // filled anew for each picture (a new 1080 x 1920 texture cost a frame its budget).
    eng::TextureRef frame_;
    eng::Label* skip_label_ = nullptr;
    bool stared_ = false, mounted_ = false, kicked_ = false;
    int asked_ = 0; // the last picture taken from the loader, there or not
};

} // namespace zelmor
