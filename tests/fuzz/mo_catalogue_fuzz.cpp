// Fuzzes the message catalogue reader: any bytes are either refused with a reason or read into a
// catalogue whose every lookup is safe. The sanitizers catch a read outside the input.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/mo_catalogue.hpp"
#include "quiet_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto catalogue = eng::MoCatalogue::parse(bytes, &error);
    if (!catalogue) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // Keys that are in our catalogues, and bytes of the input itself.
    for (const char* text : {"PAUSA", "ARRESTATO", "♪ MUTO", ""}) catalogue->find(text);
    catalogue->find(std::string(bytes.substr(bytes.size() / 2, 16)));
    return 0;
}
