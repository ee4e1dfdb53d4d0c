// Anything on the road but the rider: traffic, hazards and pickups. Holds what the rules ask of a
// prop (kind, lane, box, share of the scroll, one-way flags), the vehicle sprite table, the
// breathing glow of pickups and the blinking lamps of the police car and the roadworks.
#pragma once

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

    static bool is_obstacle(Kind k) { return !is_pickup(k); }
    static bool is_pickup(Kind k) { return k == Kind::SUPPLI || k == Kind::HELMET || k == Kind::COFFEE; }
    static bool is_vehicle(Kind k) {
        return k == Kind::CAR || k == Kind::SCOOTER || k == Kind::BUS || k == Kind::POLICE || k == Kind::VAN;
    }
    static bool jumpable(Kind k) { return k == Kind::POTHOLE || k == Kind::OIL || k == Kind::ROADWORKS; }
    static bool is_ground_hazard(Kind k) { return k == Kind::POTHOLE || k == Kind::OIL; }

    bool is_obstacle() const { return is_obstacle(kind); }
    bool is_pickup() const { return is_pickup(kind); }
    bool is_vehicle() const { return is_vehicle(kind); }
    bool jumpable() const { return jumpable(kind); }
    bool is_ground_hazard() const { return is_ground_hazard(kind); }

    // Vehicles drive forward, so they come down slower than the road they are on.
    double base_speed_factor() const { return is_vehicle() ? 0.45 : 1.0; }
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
    // The drawn width by kind, the height keeping the sprite's proportions.
    static eng::Vec2 sprite_box(Kind k, int variant = 0);

    void ready() override;
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

private:
    void _start_glow();
};

} // namespace zelmor
