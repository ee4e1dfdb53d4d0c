// Whole-file reads, and whole-file writes that a crash or a full disk can never leave half done:
// the new bytes go to a temporary file beside the old one, reach the disk, then take its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class ReadStatus { OK, ABSENT, FAILED, TOO_LARGE };

// Reads the regular file at `path` into `out`. ABSENT when there is no such file; FAILED when it
// exists but cannot be read (permissions, an I/O error, not a regular file); TOO_LARGE when it
// holds more than `limit` bytes (nothing beyond the limit is read). `out` is emptied unless the
// read is OK. With FAILED, errno says why (EISDIR for a directory, EINVAL for another kind of file).
ReadStatus read_whole_file(const std::string& path, std::string& out, size_t limit = SIZE_MAX);

struct AtomicWriteOptions {
    // Permissions of the new file (set before it becomes visible under its name).
    unsigned mode = 0600;
    // Keep the file now at `path` under a free name beside it (see kept_file_name) instead of
    // replacing it: used when the old file could not be read, so nothing the player had is destroyed.
    bool keep_old = false;
};

// Replaces `path` with `data`: a uniquely named temporary file in the same directory, written,
// fsync'ed, renamed over `path`, then the directory fsync'ed. On any failure returns false, logs a
// warning (never the data), removes the temporary file and leaves the old file as it was.
bool write_file_atomic(const std::string& path, std::string_view data, const AtomicWriteOptions& options = {});

// Removes the temporary files that writes of `path` left behind when the program was killed in
// the middle of one: exactly `path`.tmp. and the six characters mkostemp adds, last changed
// before this process started (a write of ours under way is newer). Returns how many went.
int remove_stale_temporaries(const std::string& path);

// The name an unreadable file is kept under: `path`.bad, or `path`.bad.N for the first N >= 1
// that is free.
std::string kept_file_name(const std::string& path);

} // namespace eng
