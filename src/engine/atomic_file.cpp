#include "engine/atomic_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/detail/durable_rename.hpp"
#include "engine/log.hpp"

namespace eng {

namespace {

using detail::directory_of;
using detail::fsync_retrying;

// Taken when the program loads: temporary files older than this are no write of ours. A file's
// time comes from the kernel's coarse clock, up to a tick behind the precise one read here, so
// a file written just after the start could read as older: only what is a second older counts.
const auto PROCESS_START = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);

// True also when the answer is unknown (any error but "no such file"): never clobber on a guess.
bool name_taken(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool write_all(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string bad_name(const std::string& path, int n) {
    return n == 0 ? path + ".bad" : path + ".bad." + std::to_string(n);
}

// Puts the file at `path` under a free .bad name. A hard link keeps it at `path` as well until the
// new file replaces it, so a crash in between loses nothing; where hard links are not available
// it is moved instead. Returns the kept name ("" on failure) and whether it was linked.
std::string keep_aside(const std::string& path, bool& linked) {
    for (int n = 0; n < 10000; ++n) {
        const std::string name = bad_name(path, n);
        if (::link(path.c_str(), name.c_str()) == 0) {
            linked = true;
            return name;
        }
        if (errno == EEXIST || name_taken(name)) continue;
        if (::rename(path.c_str(), name.c_str()) == 0) {
            linked = false;
            return name;
        }
        return "";
    }
    errno = EEXIST;
    return "";
}

} // namespace

ReadStatus read_whole_file(const std::string& path, std::string& out, size_t limit) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadStatus::ABSENT : ReadStatus::FAILED;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return ReadStatus::FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        // No call failed, so errno would still say whatever it said before: say what is wrong.
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return ReadStatus::FAILED;
    }
    if (static_cast<uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        return ReadStatus::TOO_LARGE;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return ReadStatus::FAILED;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > limit) { // it grew while being read
            ::close(fd);
            out.clear();
            return ReadStatus::TOO_LARGE;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadStatus::OK;
}

int remove_stale_temporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string dir = directory_of(path);
    const std::string prefix =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1) + ".tmp.";
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code e;
        if (!it->is_regular_file(e) || it->last_write_time(e) >= PROCESS_START || e) continue;
        if (fs::remove(it->path(), e)) ++removed;
    }
    if (removed > 0) log_warning("removed %d temporary files of an interrupted save beside %s", removed, path.c_str());
    return removed;
}

std::string kept_file_name(const std::string& path) {
    for (int n = 0;; ++n) {
        std::string name = bad_name(path, n);
        if (!name_taken(name)) return name;
    }
}

bool write_file_atomic(const std::string& path, std::string_view data, const AtomicWriteOptions& options) {
    std::string pattern = path + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        log_warning("writing %s failed (temporary file): %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const std::string temp(name.data());
    auto fail = [&](const char* step) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        log_warning("writing %s failed (%s): %s", path.c_str(), step, std::strerror(error));
        return false;
    };

    if (::fchmod(fd, static_cast<mode_t>(options.mode)) != 0) return fail("permissions");
    if (!write_all(fd, data)) return fail("write");
    if (fsync_retrying(fd) != 0) return fail("fsync");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("close");

    std::string kept;
    bool linked = false;
    if (options.keep_old && name_taken(path)) {
        kept = keep_aside(path, linked);
        if (kept.empty()) return fail("copy of the unreadable file");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        if (!kept.empty()) {
            if (linked) ::unlink(kept.c_str());
            else ::rename(kept.c_str(), path.c_str());
        }
        errno = error;
        return fail("rename");
    }
    if (!kept.empty()) log_warning("the unreadable file %s is kept as %s", path.c_str(), kept.c_str());

    return detail::make_rename_durable(path);
}

} // namespace eng
