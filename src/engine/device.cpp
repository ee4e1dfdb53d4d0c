/*
 * Serves the game a millisecond clock, a lookup in its own arguments and counts of live objects,
 * and passes each vibration both to the callback, if one is set, and to the handset motor.
 */
#include "engine/device.hpp"

#include <algorithm>
#include <chrono>

#include "engine/node.hpp"
#include "engine/texture.hpp"
#include "engine/tween.hpp"

namespace eng {

uint64_t Device::ticks_msec() const {
    // Set by the first call, which so returns about 0; every Device shares this start.
    static const auto start = std::chrono::steady_clock::now();
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool Device::has_arg(const std::string& a) const { return std::find(args_.begin(), args_.end(), a) != args_.end(); }

void Device::vibrate(int msec) {
    ++vibrations_;
    last_vibration_ = msec;
    if (vibrator_) vibrator_(msec);
    _vibrate_handset(msec);
}

size_t Device::node_count() { return Node::live_count(); }
size_t Device::object_count() { return Node::live_count() + Texture::live_count() + Tween::live_count(); }

} // namespace eng
