// The road and its roadside as drawings: one complete road tile (lanes, kerbs, tarmac or cobbles)
// and one strip of buildings beside it. Both are baked once into textures and only moved after.
#pragma once

#include <string>

#include "engine/canvas_item.hpp"
#include "engine/rng.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

class RoadTile : public eng::CanvasItem {
public:
    // The buildings along one kerb at one depth; drawn around its origin with its left edge on the
    // road side (the left-hand strips are mirrored on screen).
    class BuildingStrip : public eng::CanvasItem {
    public:
        double strip_width = 200.0;
        double strip_height = 2400.0;
        eng::Color facade = Palette::BUILDING;
        eng::Color haze = Palette::HAZE;
        std::string style = "blocks";
        bool far = false;
        int strip_seed = 1;

        BuildingStrip() : eng::CanvasItem("BuildingStrip") {}
        void configure(double width, double height, bool far_depth, int seed);
        void restyle(const std::string& style_, eng::Color facade_, eng::Color haze_, int seed);
        void draw(eng::Canvas& canvas) override;

    private:
        void _windows(eng::Canvas& canvas, eng::Rng& rng, const eng::Rect2& building);
        void _barrier(eng::Canvas& canvas, eng::Rng& rng);
    };

    double width = 900.0;
    double height = 2400.0;
    int lanes = 2;
    bool cobbles = false;

    RoadTile() : eng::CanvasItem("RoadTile") {}
    void configure(double width_, double height_, int lanes_);
    void set_cobbles(bool on);
    // Leaves out the setts wholly outside rows [from, to) of its own coordinates (the picture is
    // the same there): a bake in bands draws each band's share of them only.
    void draw_only_rows(double from, double to);
    void draw(eng::Canvas& canvas) override;

    // A spacing close to `wanted` that divides `span` exactly, so a pattern laid from the top of
    // one tile runs on without a break into the top of the next.
    static double fitted(double span, double wanted);

private:
    void _tarmac(eng::Canvas& canvas, eng::Rng& rng);
    void _setts(eng::Canvas& canvas, eng::Rng& rng);
    void _markings(eng::Canvas& canvas);

    double rows_from_ = -1e300, rows_to_ = 1e300;
};

using BuildingStrip = RoadTile::BuildingStrip;

} // namespace zelmor
