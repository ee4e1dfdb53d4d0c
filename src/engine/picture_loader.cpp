#include "engine/picture_loader.hpp"

#include <algorithm>

namespace eng {

PictureLoader::PictureLoader() : worker_([this] { _run(); }) {}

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

TextureRef PictureLoader::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) {
        it = entries_.emplace(path, Entry{}).first;
        queue_.push_front(path);
        work_.notify_one();
    } else if (it->second.stage == Stage::QUEUED) {
        std::erase(queue_, path);
        queue_.push_front(path);
    }
    it->second.forgotten = false;
    done_.wait(lock, [&] { return entries_.at(path).stage == Stage::DONE; });
    std::optional<Image> image = std::move(entries_.at(path).image);
    entries_.erase(path);
    lock.unlock();
    if (!image) return nullptr;
    return Texture::from_image(std::move(*image));
}

void PictureLoader::forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    if (it->second.stage == Stage::LOADING) {
        it->second.forgotten = true;
        return;
    }
    if (it->second.stage == Stage::QUEUED) std::erase(queue_, path);
    entries_.erase(it);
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
    for (const auto& [path, e] : entries_)
        if (e.image) bytes += e.image->byte_size();
    return bytes;
}

void PictureLoader::_run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::string path = queue_.front();
        queue_.pop_front();
        entries_.at(path).stage = Stage::LOADING;
        lock.unlock();
        std::optional<Image> image = Image::load(path);
        lock.lock();
        Entry& e = entries_.at(path);
        if (e.forgotten) {
            entries_.erase(path);
            continue;
        }
        e.image = std::move(image);
        e.stage = Stage::DONE;
        done_.notify_all();
    }
}

} // namespace eng
