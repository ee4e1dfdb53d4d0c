// Whole-file atomic writes (see write_file_atomic) done on a thread of its own, so that a slow disk
// never holds up a frame: an fsync under load can take a tenth of a second or more.
// Each path holds one text, the latest one given: a write not yet started is replaced by a newer
// one of the same path, never queued behind it. Until the file holds that text, `latest` answers
// it, so what is read back through the writer is always what was last written.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/atomic_file.hpp"

namespace eng {

class BackgroundWriter {
public:
    BackgroundWriter();
    // Finishes every write given (see finish).
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Gives `path` its new text. `keep_old` in the options stays wanted for the path until a write
    // of it succeeds: a newer text that replaces this one, or follows its failed write, still keeps
    // the unreadable file it was asked to keep.
    void write(const std::string& path, std::string text, const AtomicWriteOptions& options = {});

    // The text `path` was last given while the file does not hold it yet (queued, being written, or
    // its write failed); nothing once the file holds it.
    std::optional<std::string> latest(const std::string& path) const;

    // Waits until nothing is queued or being written, then tries once more each text whose write
    // failed. False when a text is still not in its file (each failure is logged by the write).
    bool finish();

private:
    struct Entry {
        std::string text;
        AtomicWriteOptions options;
        unsigned long long version = 0; // raised by every write given
        bool queued = false;
        bool writing = false;
    };
    void _run();

    mutable std::mutex mutex_;
    std::condition_variable work_, idle_;
    std::deque<std::string> queue_;
    std::map<std::string, Entry> entries_; // paths whose file does not hold their latest text
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace eng
