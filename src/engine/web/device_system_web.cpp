// What the device services ask of the browser: its idea of the device, the page's memory and
// navigator.vibrate where the browser has it.
#include <cstdlib>
#include <emscripten.h>
#include <malloc.h>

#include "engine/device.hpp"

namespace eng {

std::string Device::model_name() const {
    // The page reads it from the user agent (web/pre.js): a phone's model where it says one.
    char* name = reinterpret_cast<char*>(EM_ASM_INT({
        var s = Module.deviceModel ? Module.deviceModel() : "Browser";
        var n = lengthBytesUTF8(s) + 1;
        var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }));
    std::string s = name ? name : "Browser";
    free(name);
    return s;
}

double Device::static_memory_mb() {
    struct mallinfo mi = mallinfo();
    return double(mi.uordblks + mi.hblkhd) / 1048576.0;
}

void Device::_vibrate_handset(int msec) {
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            if (navigator.vibrate) navigator.vibrate($0);
        },
        msec);
}

} // namespace eng
