// The last step of an atomic write: making the renamed file survive a crash. On the desktop the
// directory entry goes to disk; in the browser the whole user data folder goes to IndexedDB in
// one transaction, so a tab closed mid-write keeps the last whole file.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>

namespace eng::detail {

// False (with a warning logged) when it cannot be made durable.
bool make_rename_durable(const std::string& path);

inline std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

inline int fsync_retrying(int fd) {
    int r;
    do { r = ::fsync(fd); } while (r != 0 && errno == EINTR);
    return r;
}

} // namespace eng::detail
