// The game-wide label style and the small label operations every screen uses.
#include "game/screens/label_kit.hpp"

#include <utility>

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "engine/translate.hpp"
#include "engine/utf8.hpp"
#include "game/art/draw_utils.hpp"

namespace zelmor {

void LabelKit::apply_font(eng::CanvasItem& scene, eng::CanvasLayer* hud) {
    style_ = std::make_shared<eng::Theme>();
    style_->font = DrawUtils::ui_font();
    style_->shadow_color = {0.1, 0.045, 0.03, 0.85};
    style_->shadow_offset = {7, 8};
    style_->shadow_outline_size = 2;
    style_->line_spacing = -2;
    scene.theme = style_; // the whole scene inherits it
    if (hud) {
        for (auto& c : hud->children())
            if (auto* ci = dynamic_cast<eng::CanvasItem*>(c.get())) ci->theme = style_;
    }
}

std::unique_ptr<eng::Label> LabelKit::make_label(int size, eng::Color colour) const {
    auto l = std::make_unique<eng::Label>();
    l->font_size = size;
    l->font_color = colour;
    return l;
}

void LabelKit::fit(eng::Label* label, int base_size, double margin) {
    if (!label || !style_ || !style_->font) return;
    // Measured in the label's own face where it has one (the punch font is wider).
    const eng::FontRef font = label->font && *label->font ? *label->font : style_->font;
    double width = label->full_width ? geometry_.screen.x : std::max(label->size().x, 200.0);
    double limit = std::max(200.0, width - margin);
    int size = base_size;
    TextMemo& memo = memo_of(label);
    if (memo.size > 0 && memo.base == base_size && memo.limit == limit && memo.font == font &&
        memo.fitted == label->text()) {
        size = memo.size;
    } else {
        while (size > 14 && font->measure(label->text(), size) > limit) size -= 2;
        memo.fitted = label->text();
        memo.limit = limit;
        memo.base = base_size;
        memo.font = font;
        memo.size = size;
    }
    // The HUD refits every frame: re-record the label only when its size really changes.
    if (label->font_size != size) {
        label->font_size = size;
        label->queue_redraw();
    }
    if (device_.has_arg("fitdebug")) {
        // The first 18 characters, not bytes: a cut inside an accented letter would print garbage.
        const std::string& text = label->text();
        size_t end = 0;
        for (int n = 0; n < 18 && end < text.size(); ++n) eng::decode_utf8(text, end);
        eng::log_line("FIT '%s' width=%.0f limit=%.0f base=%d -> %d", text.substr(0, end).c_str(), width, limit,
                      base_size, size);
    }
}

void LabelKit::set_text(eng::Label* label, const std::string& raw, int base_size) {
    if (!label) return;
    TextMemo& memo = memo_of(label);
    const uint64_t language = eng::translation_generation();
    if (!memo.translated || memo.language != language || memo.raw != raw) {
        memo.text = eng::tr(raw);
        memo.raw = raw;
        memo.language = language;
        memo.translated = true;
    }
    // The numbers asked about just before are what this text was made from; any other text
    // forgets them.
    memo.keyed = std::exchange(memo.key_pending, false);
    if (label->text() == memo.text) return;
    label->set_text(memo.text);
    fit(label, base_size);
}

bool LabelKit::shows_text_of(eng::Label* label, const TextKey& key) {
    if (!label) return true; // set_text would do nothing
    TextMemo& memo = memo_of(label);
    // Made from the same numbers in the same language, the text would be the one shown: setting
    // it again would change nothing.
    if (memo.keyed && memo.key == key && memo.language == eng::translation_generation() && label->text() == memo.text)
        return true;
    memo.key = key;
    memo.key_pending = true;
    return false;
}

LabelKit::TextMemo& LabelKit::memo_of(const eng::Label* label) {
    // Keyed by address: a label made where a freed one was finds its memo, which still holds,
    // since what it remembers depends on the texts alone. Labels made and freed by the run (cards,
    // pops) would pile up, hence the bound.
    constexpr size_t MAX_MEMOS = 256;
    if (auto it = memos_.find(label); it != memos_.end()) return it->second;
    if (memos_.size() >= MAX_MEMOS) memos_.clear();
    return memos_[label];
}

void LabelKit::stretch(eng::Label* label, double y, double height) {
    if (!label) return;
    label->full_width = true;
    label->set_box({0, y}, {geometry_.screen.x, height});
}

} // namespace zelmor
