// The how-to-play guide: five pages, each a title, a caption and a small diagram of a three-lane
// road seen from above with the pieces drawn as in play and thick arrows showing the move to make.
// Swipes leaf through the pages; a tap on the last one ends the guide.
#pragma once

#include <string>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/label.hpp"
#include "engine/signal.hpp"
#include "game/ride/prop.hpp"

namespace zelmor {

class Guide : public eng::CanvasItem {
public:
    using Points = std::vector<eng::Vec2>;
    struct Mark {
        eng::Vec2 at; // the left end of the text's baseline
        std::string text;
        eng::Color colour;
    };

    static constexpr int LANES = 3;
    static constexpr int PAGES = 5;
    static constexpr eng::Color VIOLET{0.85, 0.45, 1.0, 1};
    static constexpr eng::Color RED{1.0, 0.42, 0.35, 1};

    eng::Vec2 screen{1080, 1920};
    int _page = 0;
    Points _arrow; // the main arrow, violet; empty for none
    Points _extra; // a second arrow, red; empty for none
    std::vector<Mark> _marks;

    eng::Signal<> finished; // once, on a tap on the last page

    Guide();
    void start(eng::Vec2 view_size);
    // Negative travel (to the left) goes forward, positive goes back; nothing past either end.
    void swipe(double dx);
    // Forward one page; on the last page, ends the guide.
    void tap();

    eng::Label* title() const { return title_; }
    eng::Label* caption() const { return caption_; }
    eng::Label* hint() const { return hint_; }
    // The pieces of the page shown (props and riders).
    eng::CanvasItem* pieces() const { return pieces_; }

    // The diagram's geometry.
    double road_width() const { return std::min(0.78 * screen.x, 860.0); }
    double road_left() const { return (screen.x - road_width()) / 2; }
    double lane_x(int lane) const { return road_left() + road_width() / LANES * (lane + 0.5); }
    double top() const { return 0.22 * screen.y; }
    double bottom() const { return 0.62 * screen.y; }

    // Arrow shapes: a cubic curve that leaves and arrives straight up; a straight hop bowed right.
    static Points curve(eng::Vec2 from, eng::Vec2 to);
    static Points hop(eng::Vec2 from, eng::Vec2 to);

    void draw(eng::Canvas& canvas) override;

private:
    void _show_page(int n);
    void _place_rider(int lane, double y, bool sbro);
    void _place_prop(Prop::Kind kind, int variant, int lane, double y);

    eng::CanvasItem* pieces_ = nullptr;
    eng::CanvasItem* arrows_ = nullptr;
    eng::Label* title_ = nullptr;
    eng::Label* caption_ = nullptr;
    eng::Label* hint_ = nullptr;
    bool finished_ = false;
};

} // namespace zelmor
