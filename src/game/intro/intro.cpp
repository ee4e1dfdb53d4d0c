#include "game/intro/intro.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/audio/audio_codec.hpp"
#include "engine/log.hpp"
#include "engine/picture_loader.hpp"
#include "engine/translate.hpp"
#include "game/app_info.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Vec2;

namespace {

std::string& frames_dir() {
    static std::string dir = asset_path("video/frames");
    return dir;
}

} // namespace

Intro::Intro(eng::AudioMixer* mixer) : eng::CanvasItem("Intro"), loader_(std::make_unique<eng::PictureLoader>()) {
    if (mixer) sound_ = mixer->create_player();
}

Intro::~Intro() = default;

std::string Intro::frame_path(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "/f%03d.jpg", n);
    return frames_dir() + name;
}

void Intro::set_frames_dir(std::string dir) { frames_dir() = std::move(dir); }

bool Intro::has_pictures() {
    std::error_code ec;
    return std::filesystem::is_regular_file(frame_path(1), ec);
}

const eng::AudioClip& Intro::track() {
    static const eng::AudioClip clip = [] {
        eng::AudioClip c = eng::load_audio_file(asset_path(SOUND));
        if (c.empty()) eng::log_warning("colonna sonora del filmato assente: %s", SOUND);
        return c;
    }();
    return clip;
}

void Intro::start(Vec2 view_size) {
    screen = view_size;
    // A black backdrop a little larger than the view, so a shake never shows its edges.
    auto* backdrop = make_child<eng::ColorRect>(screen + Vec2{160, 160}, eng::Color{0, 0, 0, 1});
    backdrop->position = {-80, -80};
    picture_ = make_child<eng::Sprite>("picture");
    picture_->position = screen / 2;
    skip_label_ = make_child<eng::Label>();
    skip_label_->name = "skip_label";
    skip_label_->font = DrawUtils::ui_font();
    skip_label_->font_size = 34;
    skip_label_->font_color = Palette::PAPER.with_alpha(0.35);
    skip_label_->shadow_color = eng::Color{0, 0, 0, 0};
    skip_label_->h_align = eng::HAlign::CENTER;
    skip_label_->v_align = eng::VAlign::CENTER;
    skip_label_->full_width = true;
    skip_label_->set_box({0, screen.y - 150}, {screen.x, 60});
    skip_label_->set_text(skippable ? eng::tr("TOCCA PER SALTARE") : "");

    // The track plays on the common output, so the game's mute silences it too.
    if (sound_.valid() && !track().empty()) {
        sound_.set_clip(track());
        sound_.set_volume_db(0);
        sound_.play();
    }
    for (int n = 1; n <= AHEAD; ++n) _request(n);
    _show(1);
}

void Intro::_request(int n) {
    if (n < 1 || n > FRAMES || requested_.count(n)) return;
    requested_.insert(n);
    loader_->request(frame_path(n));
}

void Intro::_show(int n) {
    // Keep the loader a dozen pictures ahead; pictures jumped over are dropped unseen.
    for (int k = n + 1; k <= n + AHEAD; ++k) _request(k);
    for (auto it = requested_.begin(); it != requested_.end() && *it < n;) {
        loader_->forget(frame_path(*it));
        it = requested_.erase(it);
    }
    requested_.erase(n);
    asked_ = n;
    std::optional<eng::Image> image = loader_->take_image(frame_path(n));
    if (!image || image->width() <= 0 || image->height() <= 0) return; // the previous picture stays
    _shown = n;
    const double s = std::max(screen.x / image->width(), screen.y / image->height());
    picture_->scale = {s, s};
    if (frame_ && frame_->width() == image->width() && frame_->height() == image->height()) {
        const uint64_t shown = frame_->version();
        frame_->mutable_image() = std::move(*image);
        frame_->mutable_image().touch_past(shown);
    } else {
        frame_ = eng::Texture::from_image(std::move(*image)); // the picture it replaces is freed here
        picture_->set_texture(frame_);
    }
}

void Intro::process(double delta) {
    if (_done || !picture_) return;
    _clock += delta;
    const int wanted = int(_clock * FPS) + 1;
    if (wanted > FRAMES) {
        _finish();
        return;
    }
    // A missing picture is asked for once: taking it again would read the disk every frame.
    if (wanted != _shown && wanted != asked_) _show(wanted);
    _send_moments();
}

void Intro::_send_moments() {
    // By the clock, so a long frame that jumps over the moment's picture still sends it.
    const int at = int(_clock * FPS) + 1;
    if (!stared_ && at >= STARE_AT) {
        stared_ = true;
        stare.emit();
    }
    if (!mounted_ && at >= MOUNTED_AT) {
        mounted_ = true;
        mounted.emit();
    }
    if (!kicked_ && at >= KICK_AT) {
        kicked_ = true;
        kick.emit();
    }
}

void Intro::skip() {
    if (_done || !skippable) return;
    _finish();
}

void Intro::_finish() {
    if (_done) return;
    _done = true;
    finished.emit();
    sound_.stop();
    queue_free(); // with its layers and its player, at the end of the frame
}

const eng::TextureRef& Intro::picture() const {
    static const eng::TextureRef none;
    return picture_ ? picture_->texture() : none;
}

double Intro::picture_scale() const { return picture_ ? picture_->scale.x : 0; }

Vec2 Intro::to_screen(Vec2 fraction) const {
    const eng::TextureRef& tex = picture();
    if (!tex) return {screen.x * fraction.x, screen.y * fraction.y};
    const double s = picture_scale();
    return screen / 2 + Vec2{(fraction.x - 0.5) * tex->width() * s, (fraction.y - 0.5) * tex->height() * s};
}

size_t Intro::pictures_in_flight() const { return loader_->in_flight(); }

size_t Intro::bytes_in_flight() const { return loader_->held_bytes(); }

} // namespace zelmor
