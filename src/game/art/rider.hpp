// The player's scooter and rider: the photo in play (with its shadow, the wheelie lift and the
// helmet flames under nitro), or in SBRO mode the SBRO picture in a hot glow and a spray of sparks.
#pragma once

#include <optional>

#include "engine/canvas_item.hpp"
#include "engine/texture.hpp"

namespace zelmor {

class Tyre;

class Rider : public eng::CanvasItem {
public:
    static constexpr double W = 210;
    static constexpr double H = 340;

    bool wheelie = false;
    bool show_rider = true;
    bool sbro = false;
    // Seconds spent in the SBRO look over the program's life; seeds the sparks.
    double _sbro_clock = 0;
    bool boosting = false;
    bool flames_unlocked = false;
    bool tuned = false;
    bool new_jacket = false;
    int tyre_frame = 0;
    double _tyre_clock = 0;
    Tyre* _tyre_node = nullptr;

    Rider();
    void set_wheelie(bool on);
    void set_boosting(bool on);
    void set_sbro(bool on);
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

    // The pictures, loaded once; nullptr (reported once) when a file is missing.
    static const eng::TextureRef& photo();
    static const eng::TextureRef& sbro_picture();
    // The photo decoded ahead of its first drawing, on any thread: the start-up decodes it while
    // the window opens. Handed over on the main thread, it makes the texture at its first use
    // instead of a decode there; once the texture exists, it is dropped.
    static std::optional<eng::Image> decode_photo();
    static void use_photo(std::optional<eng::Image> decoded);
    // The photo's and the SBRO picture's height ÷ width (a stand-in's when the file is missing).
    static double photo_aspect();
    static double sbro_aspect();

private:
    void _draw_sbro(eng::Canvas& canvas);
    void _draw_photo(eng::Canvas& canvas);
    void _draw_helmet_flames(eng::Canvas& canvas, eng::Vec2 top_left, double width, double height);
};

} // namespace zelmor
