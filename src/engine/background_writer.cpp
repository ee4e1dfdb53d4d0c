#include "engine/background_writer.hpp"

#include <algorithm>

namespace eng {

BackgroundWriter::BackgroundWriter() : worker_([this] { _run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    finish();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    worker_.join();
}

void BackgroundWriter::write(const std::string& path, std::string text, const AtomicWriteOptions& options) {
    {
        std::lock_guard lock(mutex_);
        Entry& e = entries_[path];
        e.text = std::move(text);
        const bool keep_old = e.options.keep_old || options.keep_old;
        e.options = options;
        e.options.keep_old = keep_old;
        ++e.version;
        if (e.queued) return; // still waiting: it will take this text
        e.queued = true;
        queue_.push_back(path);
    }
    work_.notify_one();
}

std::optional<std::string> BackgroundWriter::latest(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(path);
    if (it == entries_.end()) return std::nullopt;
    return it->second.text;
}

bool BackgroundWriter::finish() {
    std::unique_lock lock(mutex_);
    const auto writing = [this] {
        return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.writing; });
    };
    idle_.wait(lock, [&] { return queue_.empty() && !writing(); });
    // What is left failed when it was written: once more, here, as a later write would have.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = write_file_atomic(it->first, it->second.text, it->second.options) ? entries_.erase(it) : std::next(it);
    return entries_.empty();
}

void BackgroundWriter::_run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, and nothing left to write
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        Entry& e = entries_[path];
        e.queued = false;
        e.writing = true;
        const std::string text = e.text;
        const AtomicWriteOptions options = e.options;
        const unsigned long long version = e.version;
        lock.unlock();
        const bool ok = write_file_atomic(path, text, options);
        lock.lock();
        // `e` is still the path's entry: only this thread erases one while it is being written.
        e.writing = false;
        if (ok) {
            if (e.version == version) entries_.erase(path); // the file holds the latest text
            else e.options.keep_old = false;                // kept already: the newer text replaces ours
        }
        if (queue_.empty()) idle_.notify_all();
    }
}

} // namespace eng
