// The user data folder lives in memory and is copied to IndexedDB (web/pre.js): the page writes
// every file of it in one transaction, which either lands whole or not at all. Writes that come
// while one is under way are folded into the next.
#include <emscripten.h>

#include "engine/detail/durable_rename.hpp"

namespace eng::detail {

bool make_rename_durable(const std::string&) {
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module.persistUserData) Module.persistUserData();
    });
    return true;
}

} // namespace eng::detail
