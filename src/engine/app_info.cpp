/*
 * Reads prefixed environment variables; unset and empty ones look alike.
 */
#include "engine/app_info.hpp"

#include <cstdlib>

namespace eng {

std::string AppInfo::env(const std::string& key) const {
    // Otherwise ASSETS would be looked up as _ASSETS.
    if (env_prefix.empty()) return {};
    const char* value = std::getenv(env_name(key).c_str());
    return value ? value : "";
}

} // namespace eng
