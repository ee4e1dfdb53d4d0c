// Fuzzes the board server's replies as the client reads them: any bytes either are no object or
// give names, ranks, secrets and rows within their rules, and nothing throws or crashes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "game/board/board_reply.hpp"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace reply = zelmor::board_reply;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto object = reply::object(body);
    if (!object) return 0;
    check(object->is_object());
    for (const char* key : {"ok", "taken", "invalid", "unnamed"}) (void)reply::flag(*object, key);
    (void)reply::rank(*object);
    const std::string name = reply::name(*object);
    check(name.empty() || zelmor::is_valid_name(name));
    const std::string secret = reply::secret(*object);
    check(secret.size() <= 128);
    for (size_t limit : {size_t(0), size_t(5), size_t(100)}) {
        const auto rows = reply::rows(*object, limit);
        check(rows.size() <= limit);
        for (const auto& row : rows) check(row.name.size() <= 8 && zelmor::clean_name(row.name) == row.name);
    }
    // Whatever came in can go out again as a body.
    (void)reply::encode(*object);
    return 0;
}
