// Labels: the theme found through ancestors, the box rule for labels without a box, line
// breaking, alignment and the shadow / outline / text passes.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

#include "engine/canvas_item.hpp"
#include "engine/label.hpp"

using namespace eng;

namespace {

const Color SHADOW{0, 0, 1, 0.5}, OUTLINE{0, 1, 0, 1}, TEXT{1, 0, 0, 1};

// The glyph quads a label recorded in one colour, as rectangles.
std::vector<Rect2> quads_in(const DrawList& list, Color c) {
    std::vector<Rect2> out;
    for (size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
        const Vertex& a = list.vertices[i];
        const bool same = std::fabs(a.r - c.r) < 1e-3 && std::fabs(a.g - c.g) < 1e-3 && std::fabs(a.b - c.b) < 1e-3;
        if (!same) continue;
        const Vertex& d = list.vertices[i + 2];
        out.push_back(Rect2(a.x, a.y, d.x - a.x, d.y - a.y));
    }
    return out;
}

Rect2 bounds(const std::vector<Rect2>& rs) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Rect2& r : rs) {
        x0 = std::min(x0, r.position.x);
        y0 = std::min(y0, r.position.y);
        x1 = std::max(x1, r.end().x);
        y1 = std::max(y1, r.end().y);
    }
    return Rect2(x0, y0, x1 - x0, y1 - y0);
}

// Lines of capitals: the glyphs of one line share their vertical centre.
std::vector<std::vector<Rect2>> lines_of(const std::vector<Rect2>& rs, double line_step) {
    std::vector<std::vector<Rect2>> lines;
    std::vector<double> centres;
    for (const Rect2& r : rs) {
        const double cy = r.center().y;
        auto it =
            std::find_if(centres.begin(), centres.end(), [&](double c) { return std::fabs(c - cy) < line_step / 2; });
        if (it == centres.end()) {
            centres.push_back(cy);
            lines.emplace_back();
            it = centres.end() - 1;
        }
        lines[size_t(it - centres.begin())].push_back(r);
    }
    return lines;
}

std::shared_ptr<Theme> theme_of(FontRef font, int size) {
    auto t = std::make_shared<Theme>();
    t->font = std::move(font);
    t->font_size = size;
    t->font_color = TEXT;
    return t;
}

} // namespace

TEST(Label, ThemeComesFromTheNearestAncestorThroughLayersAndPlainNodes) {
    FontRef roboto = Font::load(std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf");
    ASSERT_TRUE(roboto);
    CanvasItem root;
    root.theme = theme_of(roboto, 30);
    root.theme->line_spacing = -2;
    auto* layer = root.make_child<CanvasLayer>();
    auto* group = layer->make_child<Node>();
    auto* label = group->make_child<Label>("PAUSA");

    EXPECT_EQ(label->effective_font(), roboto);
    EXPECT_EQ(label->effective_font_size(), 30);
    EXPECT_EQ(label->effective_theme().line_spacing, -2);
    EXPECT_DOUBLE_EQ(label->text_width(), roboto->measure("PAUSA", 30));
    EXPECT_DOUBLE_EQ(label->text_width(60), roboto->measure("PAUSA", 60));

    // The label's own values win.
    label->font_size = 12;
    EXPECT_EQ(label->effective_font_size(), 12);
    label->font_size.reset();

    // A nearer theme wins; one without a font still lets the font come from further up.
    auto* panel = layer->make_child<CanvasItem>();
    auto* inner = static_cast<Label*>(panel->add_child(group->detach_child(label)));
    panel->theme = theme_of(nullptr, 44);
    EXPECT_EQ(inner->effective_font_size(), 44);
    EXPECT_EQ(inner->effective_font(), roboto);
    EXPECT_EQ(inner->effective_theme().line_spacing, 0);

    // Alone, a label gets the defaults and the built-in font.
    Label lone("X");
    EXPECT_EQ(lone.effective_font_size(), 16);
    EXPECT_EQ(lone.effective_font(), Font::builtin());
    lone.theme = theme_of(roboto, 20); // its own theme counts too
    EXPECT_EQ(lone.effective_font_size(), 20);
}

TEST(Label, WithoutABoxItIsAsWideAsItsWidestTextSoFar) {
    Label label("BEST 1234");
    label.theme = theme_of(Font::builtin(), 40);
    label.h_align = HAlign::CENTER;
    label.draw_list();
    const double wide = label.text_width();
    EXPECT_NEAR(label.size().x, wide, 1e-9);
    EXPECT_NEAR(label.size().y, Font::builtin()->line_height(40), 1e-9);

    label.set_text("1");
    const DrawList& list = label.draw_list();
    EXPECT_NEAR(label.size().x, wide, 1e-9); // no shrinking back
    // The short text centres in the width the label kept.
    EXPECT_NEAR(bounds(quads_in(list, TEXT)).center().x, wide / 2, 3.0);

    label.set_text("BEST 1234567");
    label.draw_list();
    EXPECT_NEAR(label.size().x, label.text_width(), 1e-9);
    EXPECT_GT(label.size().x, wide);
    // A box set by the owner is the box, whatever the text.
    label.set_size({100, 50});
    EXPECT_EQ(label.size(), Vec2(100, 50));
}

TEST(Label, BreaksLinesAtNewlinesAndWrapsAtSpacesInsideTheBox) {
    FontRef f = Font::builtin();
    const int size = 40;
    const double step = f->line_height(size) - 2;
    Label label("UNA DUE TRE QUATTRO CINQUE SEI SETTE");
    label.theme = theme_of(f, size);
    label.theme->line_spacing = -2;
    label.set_size({300, 400});

    // Without autowrap the line runs past the box.
    auto lines = lines_of(quads_in(label.draw_list(), TEXT), step);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(bounds(lines[0]).end().x, 300);

    label.autowrap = true;
    label.queue_redraw();
    lines = lines_of(quads_in(label.draw_list(), TEXT), step);
    ASSERT_GE(lines.size(), 3u);
    size_t glyphs = 0;
    for (const auto& line : lines) {
        EXPECT_LE(bounds(line).end().x, 300 + 2);
        glyphs += line.size();
    }
    // No letter lost; spaces draw nothing.
    EXPECT_EQ(glyphs, std::string("UNADUETREQUATTROCINQUESEISETTE").size());
    const Vec2 extent = label.minimum_size();
    EXPECT_LE(extent.x, 300);
    EXPECT_NEAR(extent.y, double(lines.size()) * f->line_height(size) + double(lines.size() - 1) * -2, 1e-9);

    // A word wider than the box keeps whole on its own line; '\n' always breaks.
    label.set_text("PRECIPITEVOLISSIMEVOLMENTE SI\nNO");
    lines = lines_of(quads_in(label.draw_list(), TEXT), step);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), std::string("PRECIPITEVOLISSIMEVOLMENTE").size());
    EXPECT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[2].size(), 2u);
}

TEST(Label, AlignsTheTextBlockInsideTheBox) {
    FontRef f = Font::builtin();
    // Positions are local to the label: its box starts at its position.
    const struct {
        HAlign h;
        VAlign v;
    } cases[] = {
        {HAlign::LEFT, VAlign::TOP},
        {HAlign::CENTER, VAlign::CENTER},
        {HAlign::RIGHT, VAlign::BOTTOM},
    };
    for (const auto& c : cases) {
        Label label("MMM\nMMM");
        label.theme = theme_of(f, 50);
        label.set_box({10, 20}, {600, 300});
        label.h_align = c.h;
        label.v_align = c.v;
        const Rect2 ink = bounds(quads_in(label.draw_list(), TEXT));
        const double block_h = 2 * f->line_height(50);
        // Side bearings keep the ink a few pixels off the box's edges.
        if (c.h == HAlign::LEFT) {
            EXPECT_NEAR(ink.position.x, 0, 8);
        } else if (c.h == HAlign::RIGHT) {
            EXPECT_NEAR(ink.end().x, 600, 8);
        } else {
            EXPECT_NEAR(ink.center().x, 300, 2);
        }
        // Capitals stand between the baseline and the cap height: compare baselines, not ink.
        const double last_baseline = ink.end().y - 1; // one pixel of atlas padding under the ink
        const double block_top = c.v == VAlign::TOP ? 0 : c.v == VAlign::CENTER ? (300 - block_h) / 2 : 300 - block_h;
        EXPECT_NEAR(last_baseline, block_top + f->line_height(50) + f->ascent(50), 2) << int(c.v);
    }
}

TEST(Label, ShadowAndOutlineDrawUnderTheText) {
    Label label("AB");
    label.theme = theme_of(Font::builtin(), 60);
    label.theme->shadow_color = SHADOW;
    label.theme->shadow_offset = {7, 8};
    label.theme->shadow_outline_size = 2;
    label.outline_size = 3;
    label.outline_color = OUTLINE;
    const DrawList& list = label.draw_list();
    const auto shadow = quads_in(list, SHADOW);
    const auto outline = quads_in(list, OUTLINE);
    const auto text = quads_in(list, TEXT);
    ASSERT_EQ(shadow.size(), 2u);
    ASSERT_EQ(outline.size(), 2u);
    ASSERT_EQ(text.size(), 2u);
    // Order of drawing: shadow, outline, text.
    EXPECT_NEAR(list.vertices.front().b, 1, 1e-6);
    EXPECT_NEAR(list.vertices.back().r, 1, 1e-6);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(shadow[i].center().x - text[i].center().x, 7, 1.0);
        EXPECT_NEAR(shadow[i].center().y - text[i].center().y, 8, 1.0);
        EXPECT_NEAR(shadow[i].size.x - text[i].size.x, 4, 1.5);
        EXPECT_NEAR(outline[i].size.x - text[i].size.x, 6, 1.5);
    }
    // A transparent shadow records nothing.
    label.shadow_color = Color{0, 0, 0, 0};
    label.outline_size = 0;
    label.queue_redraw();
    EXPECT_EQ(label.draw_list().vertices.size(), 8u);
}
