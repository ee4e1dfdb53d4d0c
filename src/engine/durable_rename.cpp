#include "engine/detail/durable_rename.hpp"

#include <cstring>
#include <fcntl.h>

#include "engine/log.hpp"

namespace eng::detail {

bool make_rename_durable(const std::string& path) {
    // The rename is durable only once the directory entry itself is on disk.
    const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        log_warning("writing %s: directory not synced: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool synced = fsync_retrying(dir) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(dir);
    if (!synced) {
        log_warning("writing %s: directory not synced: %s", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

} // namespace eng::detail
