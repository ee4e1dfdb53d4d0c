// Anything on the road but the rider: traffic, hazards and pickups. Holds what the rules ask of a
// prop (kind, lane, box, share of the scroll, one-way flags), the vehicle sprite table, the
// breathing glow of pickups and the blinking lamps of the police car and the roadworks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/texture.hpp"

namespace zelmor {

class Prop : public eng::CanvasItem {
public:
    // The numbers appear in developer log lines: keep the order.
    enum class Kind { CAR, SCOOTER, BUS, POLICE, VAN, ROADWORKS, POTHOLE, OIL, SUPPLI, HELMET, COFFEE };

    Prop() : eng::CanvasItem("Prop") {}
    explicit Prop(Kind k) : eng::CanvasItem("Prop"), kind(k) {}

    Kind kind = Kind::CAR;
    int lane = 0;
    double speed_scale = 1.0;
    bool has_shouted = false;
    bool has_grazed = false;
    bool has_jumped = false;
    double tailed_at = -99.0; // run clock, s
    eng::Vec2 box{100, 140};
    std::string bus_line = "66";
    int variant = 0;
    bool flash = false;
    double _flash_clock = 0.0;
    bool broken = false;
    eng::Handle<eng::CanvasItem> _aura;
    eng::Color _aura_colour{0, 0, 0, 0};
    double _aura_radius = 0.0;
    // The drawing's design grid (set by the prop art per kind).
    eng::Vec2 _art_size{160, 150};

    // What each kind is, one row per kind (the table is in prop.cpp): what contact does with it,
    // its share of the road's scroll, its drawing level, its box and its glow.
    struct KindInfo {
        bool vehicle = false;
        bool pickup = false;
        bool jumpable = false; // a wheelie clears it
        bool ground = false;   // lies flat on the asphalt (drawn under the traffic)
        double scroll_share = 1.0;
        int level = 0;
        // The box: a vehicle's is `sprite_width` wide with its sprite's proportions (or
        // `fallback_aspect` without the file); otherwise `size` px, where `lane_share` is set that
        // share of the lane width instead, the width at most `max_width`.
        double sprite_width = 0;
        double fallback_aspect = 0;
        eng::Vec2 size{};
        eng::Vec2 lane_share{};
        double max_width = 1e9;
        eng::Vec2 hit_share{0.62, 0.72}; // the part of the box that really touches
        eng::Color glow{};               // the breathing glow of a pickup
        double glow_radius = 0;          // 0: none
    };
    static const KindInfo& info(Kind k);
    // The box a prop of this kind is given on a road of lanes `lane_width` px wide.
    static eng::Vec2 box_for(Kind k, int variant, double lane_width);
    // A prop of this kind as the road has it: its box for `lane_width` and its drawing level (its
    // glow is asked for by whoever puts it in play).
    static std::unique_ptr<Prop> make(Kind k, int variant, double lane_width);

    static bool is_obstacle(Kind k) { return !is_pickup(k); }
    static bool is_pickup(Kind k) { return info(k).pickup; }
    static bool is_vehicle(Kind k) { return info(k).vehicle; }
    static bool jumpable(Kind k) { return info(k).jumpable; }
    static bool is_ground_hazard(Kind k) { return info(k).ground; }

    bool is_obstacle() const { return is_obstacle(kind); }
    bool is_pickup() const { return is_pickup(kind); }
    bool is_vehicle() const { return is_vehicle(kind); }
    bool jumpable() const { return jumpable(kind); }
    bool is_ground_hazard() const { return is_ground_hazard(kind); }

    // Vehicles drive forward, so they come down slower than the road they are on.
    double base_speed_factor() const { return info(kind).scroll_share; }
    // The box shrunk per kind to what really touches, centred on the position.
    eng::Rect2 hit_box() const;

    // Asks for the breathing glow; it starts now if the prop is in the scene, else when it enters.
    void breathe(eng::Color colour, double radius);

    // ---- vehicle sprites
    static const std::vector<std::string> CAR_TEX;
    static const std::vector<std::string> SPORT_TEX;
    static constexpr int SPORT_ONE_IN = 10;
    static const std::vector<std::string>& vehicle_tex(Kind k);
    static bool is_sports_car(Kind k, int variant);
    // The asset path (under assets/) of a vehicle's sprite.
    static const std::string& sprite_path(Kind k, int variant);
    // Loaded once per file; nullptr (with one log line) when the file is missing.
    static eng::TextureRef texture_for(Kind k, int variant);
    // Starts decoding every vehicle sprite off the main thread, at the size it is drawn at; without
    // pixels (nothing drawn) only the sizes are read.
    static void preload_sprites(bool pixels = true);
    // The drawn width by kind, the height keeping the sprite's proportions.
    static eng::Vec2 sprite_box(Kind k, int variant = 0);

    void ready() override;
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

private:
    static double _drawn_width(Kind k, int variant);
    void _start_glow();
};

} // namespace zelmor
