// Text costs per frame: a HUD's worth of labels re-laid-out and recorded with cached glyphs, and
// the measuring that text fitting does when it shrinks a line in steps of 2.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "engine/canvas_item.hpp"
#include "engine/label.hpp"

using namespace eng;

namespace {

FontRef ui_like_font() {
    static FontRef font = [] {
        FontRef base = Font::load(std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf");
        if (!base) base = Font::builtin();
        return base->variation(0.55, 0, {Font::system("Sans-Serif"), Font::builtin()});
    }();
    return font;
}

const char* const HUD_TEXTS[] = {
    "%d",
    "◈ 2  ·  BEST %d  ·  3400 M",
    "×%d",
    "SBRO %d%%",
    "♪ AUDIO",
    "❚❚ PAUSA",
    "VIA DEL CORSO",
    "MONTI",
    "SUPPLÌ %d/20",
    "+%d",
    "COMBO ×%d",
    "NITRO",
    "RECORD!",
    "ARRESTATO",
    "%d M",
    "PIOGGIA",
    "SAMPIETRINI",
    "POLIZIA!",
    "LINEA 64",
    "FERMATA %d",
};

} // namespace

// Every label's text changes every frame (the worst case: the score changes, the rest re-records).
static void BM_HudLabelsRecordEveryFrame(benchmark::State& state) {
    CanvasItem root;
    root.theme = std::make_shared<Theme>();
    root.theme->font = ui_like_font();
    root.theme->shadow_color = Color{0.1, 0.045, 0.03, 0.85};
    root.theme->shadow_offset = {7, 8};
    root.theme->shadow_outline_size = 2;
    std::vector<Label*> labels;
    for (size_t i = 0; i < std::size(HUD_TEXTS); ++i) {
        auto* l = root.make_child<Label>();
        l->font_size = 38 + int(i % 4) * 16;
        l->set_box({0, 90.0 * double(i)}, {1080, 80});
        l->h_align = HAlign::CENTER;
        labels.push_back(l);
    }
    int frame = 0;
    char text[96];
    for (auto _ : state) {
        ++frame;
        size_t vertices = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            std::snprintf(text, sizeof text, HUD_TEXTS[i], frame % 97 + int(i));
            labels[i]->set_text(text);
            vertices += labels[i]->draw_list().vertices.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(labels.size()));
}
BENCHMARK(BM_HudLabelsRecordEveryFrame);

// Shrinking a full-width line from 150 px down to 14 px, measuring at every step (one text at
// many sizes: the font keeps its width in ems, so after the first step this is arithmetic).
static void BM_FitMeasuresDownToTheFloor(benchmark::State& state) {
    FontRef font = ui_like_font();
    const std::string line = "T'HANNO PRESO A VIA DEI FORI IMPERIALI: QUESTA VOLTA NIENTE SUPPLÌ";
    for (auto _ : state) {
        int size = 150;
        while (size > 14 && font->measure(line, size) > 1040) size -= 2;
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_FitMeasuresDownToTheFloor);

// Start-up cost: a fresh atlas filled with a screen's worth of glyphs (capitals, digits and signs at
// three sizes, plain and with the shadow's outline), each rasterised with emboldening.
static void BM_ColdGlyphsRasterised(benchmark::State& state) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ÀÈÌÒÙ!?.,:'·×◈♪▶";
    std::vector<GlyphQuad> quads;
    size_t glyphs = 0;
    for (auto _ : state) {
        FontRef fresh = ui_like_font()->variation(0, 0, {});
        quads.clear();
        for (int size : {38, 64, 120})
            for (int outline : {0, 2}) fresh->layout_line(alphabet, size, {0, 0}, quads, outline);
        glyphs += quads.size();
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(int64_t(glyphs));
}
BENCHMARK(BM_ColdGlyphsRasterised)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
