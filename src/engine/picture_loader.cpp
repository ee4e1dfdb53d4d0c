/*
 * Reads and decodes pictures on one worker thread, so that callers can ask early and collect
 * later. An entry goes from queued to read to done, and its path stays in the queue until it is
 * done. One mutex guards the entries, the queue and the count of decoded pictures; the worker lets
 * go of it while reading or decoding. `work_` wakes the worker, and `done_` wakes those waiting in
 * take_image.
 */
#include "engine/picture_loader.hpp"

#include <algorithm>

namespace eng {

PictureLoader::PictureLoader() : worker_([this] { _run(); }) {}

// Waiting jobs are dropped, but one already under way is finished before the join returns.
PictureLoader::~PictureLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    worker_.join();
}

void PictureLoader::request(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (entries_.count(path)) return;
        entries_[path] = Entry{};
        queue_.push_back(path);
    }
    work_.notify_one();
}

// The texture is made on the calling thread; the worker only ever handles images.
TextureRef PictureLoader::take(const std::string& path) {
    std::optional<Image> image = take_image(path);
    if (!image) return nullptr;
    return Texture::from_image(std::move(*image));
}

// Blocks until the picture is done, asking for it first if nobody has. The path moves to the front
// of the queue, and `wanted` lifts the limit on decoding ahead; otherwise a full set of untaken
// pictures could keep this caller waiting.
std::optional<Image> PictureLoader::take_image(const std::string& path) {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) {
        it = entries_.emplace(path, Entry{}).first;
        queue_.push_front(path);
    } else if (it->second.stage != Stage::DONE) {
        std::erase(queue_, path);
        queue_.push_front(path);
    }
    it->second.forgotten = false;
    it->second.wanted = true;
    work_.notify_one();
    // The lock is released during the wait, so the entry is looked up again by path afterwards.
    done_.wait(lock, [&] { return entries_.at(path).stage == Stage::DONE; });
    std::optional<Image> image = std::move(entries_.at(path).image);
    if (image) --decoded_;
    entries_.erase(path);
    lock.unlock();
    work_.notify_one(); // room for the next decode
    return image;
}

void PictureLoader::forget(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(path);
        if (it == entries_.end()) return;
        // The worker is using this entry without the lock, so it is only marked; _run erases it
        // when the job ends. A take before then clears the mark and keeps the work.
        if (it->second.busy) {
            it->second.forgotten = true;
            return;
        }
        if (it->second.image) --decoded_;
        std::erase(queue_, path);
        entries_.erase(it);
    }
    work_.notify_one();
}

bool PictureLoader::has(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return entries_.count(path) > 0;
}

size_t PictureLoader::in_flight() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

size_t PictureLoader::held_bytes() const {
    std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const auto& [path, e] : entries_) bytes += (e.image ? e.image->byte_size() : 0) + e.file.size();
    return bytes;
}

size_t PictureLoader::decoded() const {
    std::lock_guard lock(mutex_);
    return decoded_;
}

// Picks the next path and says what to do with it: false to read the file, true to decode it.
// Needs the lock held.
std::optional<std::pair<std::string, bool>> PictureLoader::_next_job() const {
    // In the order asked for: the first file not yet read is read, unless one read before it may
    // be decoded; a taken file is decoded whatever the bound.
    for (const std::string& path : queue_) {
        const Entry& e = entries_.at(path);
        if (e.busy) continue;
        if (e.stage == Stage::QUEUED) return std::pair{path, false};
        if (e.stage == Stage::READ && (e.wanted || decoded_ < DECODED_AHEAD)) return std::pair{path, true};
    }
    return std::nullopt;
}

void PictureLoader::_run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<std::pair<std::string, bool>> job;
        // The job is chosen inside the wait's condition, under the lock, so it still holds when
        // the wait returns.
        work_.wait(lock, [&] { return stopping_ || (job = _next_job()); });
        if (stopping_) return;
        const auto& [path, decode] = *job;
        Entry* e = &entries_.at(path);
        e->busy = true;
        // Moved out so that decoding can use the bytes unlocked; held_bytes does not count them
        // meanwhile.
        std::string file = std::move(e->file);
        lock.unlock();
        std::optional<Image> image;
        bool readable = true;
        if (decode) image = Image::decode(file, path);
        else readable = Image::read_file(path, file);
        lock.lock();
        // Found again because the map may have changed while unlocked. `busy` kept forget from
        // erasing it.
        e = &entries_.at(path);
        e->busy = false;
        if (e->forgotten) {
            std::erase(queue_, path);
            entries_.erase(path);
            continue;
        }
        if (!decode && readable) {
            // The path stays queued, so a later round finds it ready to decode.
            e->file = std::move(file);
            e->stage = Stage::READ;
            continue;
        }
        // Decoded, or a file that cannot be read: either way there is nothing more to do.
        e->image = std::move(image);
        if (e->image) ++decoded_;
        e->stage = Stage::DONE;
        std::erase(queue_, path);
        done_.notify_all();
    }
}

} // namespace eng
