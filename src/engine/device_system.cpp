// What the device services ask of the desktop machine itself.
#include <fstream>
#include <malloc.h>
#include <unistd.h>

#include "engine/device.hpp"

namespace eng {

std::string Device::model_name() const {
    // A desktop has no model; the board name of the machine is the nearest thing.
    std::ifstream f("/sys/devices/virtual/dmi/id/product_name");
    std::string s;
    if (f && std::getline(f, s) && !s.empty()) return s;
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return std::string("PC ") + host;
    return "PC";
}

double Device::static_memory_mb() {
    struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / 1048576.0;
}

void Device::_vibrate_handset(int) {} // a desktop has no motor of its own; gamepads rumble instead

} // namespace eng
