// The game-wide label style and the small label operations every screen uses: making a label,
// fitting its text to the view, setting a translated text, stretching it across the view. It
// remembers what it last worked out per label, so a screen that sets the same text every frame
// costs neither a translation nor a measure.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/canvas_item.hpp"
#include "engine/label.hpp"
#include "game/ride/road_geometry.hpp"

namespace eng {
class Device;
} // namespace eng

namespace zelmor {

class LabelKit {
public:
    // geometry: the view's width is what a full-width label fits to; device: its "fitdebug"
    // switch prints every fit.
    LabelKit(const RoadGeometry& geometry, const eng::Device& device) : geometry_(geometry), device_(device) {}

    // Makes the style (the interface font and its shadow) and gives it to the whole scene and to
    // every item of the HUD layer (when there is one yet).
    void apply_font(eng::CanvasItem& scene, eng::CanvasLayer* hud);
    // The style, shared with the labels that use it; empty before apply_font.
    const std::shared_ptr<eng::Theme>& style() const { return style_; }

    std::unique_ptr<eng::Label> make_label(int size, eng::Color colour) const;
    // Shrinks the label's size from base_size until its text fits its width less the margin.
    void fit(eng::Label* label, int base_size, double margin = 40);
    // Sets the translation of raw, fitted from base_size; nothing when it shows that already.
    void set_text(eng::Label* label, const std::string& raw, int base_size);
    // Makes the label the view's width, at y and height high.
    void stretch(eng::Label* label, double y, double height);

    // A text made from a few numbers (a score, a count) is made only when they change: callers
    // ask shows_text_of(label, numbers) and, when it says no, make the text and set_text it.
    using TextKey = std::array<std::int64_t, 3>;
    bool shows_text_of(eng::Label* label, const TextKey& key);

private:
    // What set_text and fit last worked out for a label.
    struct TextMemo {
        std::string raw, text; // text: raw translated under `language`
        uint64_t language = 0;
        std::string fitted; // the text fit sized, with what it was given and the size it chose
        double limit = 0;
        int base = 0, size = 0;
        eng::FontRef font;
        bool translated = false;
        TextKey key{}; // the numbers `raw` was made from, when `keyed`
        bool keyed = false, key_pending = false;
    };
    TextMemo& memo_of(const eng::Label* label);

    const RoadGeometry& geometry_;
    const eng::Device& device_;
    std::shared_ptr<eng::Theme> style_;
    std::unordered_map<const eng::Label*, TextMemo> memos_;
};

} // namespace zelmor
