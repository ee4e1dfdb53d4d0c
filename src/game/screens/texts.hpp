// Short-lived texts: announcements stacking in the notices list, penalty flashes, floating texts
// that pop on the road, and the rider's speech bubbles. The announcements and the flashes sit in
// the HUD; the floating texts and the bubbles among the effects on the road.
#pragma once

#include <string>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/rng.hpp"
#include "game/art/palette.hpp"
#include "game/ride/road_geometry.hpp"
#include "game/screens/label_kit.hpp"

namespace zelmor {

// What the texts ask of the game.
class TextsHost {
public:
    virtual ~TextsHost() = default;
    // The rider while a run is played (it speaks then only), else none.
    virtual const eng::CanvasItem* speaker() const = 0;
    virtual void shake(double strength) = 0;
};

class Texts {
public:
    // owner: the node whose tweens time the rider's remarks (the game's); rng: the gameplay
    // generator (a remark's chance and pick, a floating text's tilt).
    Texts(TextsHost& host, eng::Node& owner, LabelKit& labels, eng::Rng& rng, const RoadGeometry& geometry)
        : host_(host), owner_(owner), labels_(labels), rng_(rng), geometry_(geometry) {}

    // Where the floating texts and the bubbles go, once the scene has it.
    void set_effects(eng::CanvasItem* effects) { effects_ = effects; }
    // Makes the notices list on the HUD's root, where the penalty flashes go too.
    void make_notices(eng::CanvasItem* hud_root);

    void announce(const std::string& text, eng::Color colour, int size = 52);
    void flash_penalty(const std::string& text, eng::Color colour = Palette::BRAKE);
    void float_text(const std::string& text, eng::Vec2 at, eng::Color colour, int size);
    void zelmor_says(const std::string& raw, eng::Color colour = Palette::NEON_CYAN);
    void zelmor_maybe_says(const std::vector<std::string>& lines, double chance,
                           eng::Color colour = Palette::NEON_CYAN);
    // The rider speaks again at once, and the pothole prompt goes.
    void clear_transient_texts();

    eng::CanvasItem* notices = nullptr;
    bool _saying = false; // a remark is showing, or has just gone

    // Where a floating text or a speech bubble covers the view, about its centre.
    struct TextCover {
        eng::Vec2 centre, half;
        double rise = 0; // how far it still rises on its own (a floating text's way up)
    };

private:
    // The height at which a new one lands clear of those still showing (moved up if need be).
    double clear_of_texts_showing(const TextCover& wanted) const;

    TextsHost& host_;
    eng::Node& owner_;
    LabelKit& labels_;
    eng::Rng& rng_;
    const RoadGeometry& geometry_;
    eng::CanvasItem* effects_ = nullptr;
    eng::CanvasItem* hud_root_ = nullptr;
};

} // namespace zelmor
