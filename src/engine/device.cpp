#include "engine/device.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

#include "engine/node.hpp"
#include "engine/texture.hpp"
#include "engine/tween.hpp"

namespace eng {

uint64_t Device::ticks_msec() const {
    static const auto start = std::chrono::steady_clock::now();
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

std::string Device::model_name() const {
    // A desktop has no model; the board name of the machine is the nearest thing.
    std::ifstream f("/sys/devices/virtual/dmi/id/product_name");
    std::string s;
    if (f && std::getline(f, s) && !s.empty()) return s;
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return std::string("PC ") + host;
    return "PC";
}

bool Device::has_arg(const std::string& a) const { return std::find(args_.begin(), args_.end(), a) != args_.end(); }

void Device::vibrate(int msec) {
    ++vibrations_;
    last_vibration_ = msec;
    if (vibrator_) vibrator_(msec);
}

size_t Device::node_count() { return Node::live_count(); }
size_t Device::object_count() { return Node::live_count() + Texture::live_count() + Tween::live_count(); }

double Device::static_memory_mb() {
    struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / 1048576.0;
}

} // namespace eng
