/*
 * Keeps pictures in a list ordered by last use, with an index from name to list position and a
 * running total of bytes. The three must change together, which is why single removals go through
 * _erase. Storing a picture or lowering the budget ends in _trim, which walks from the oldest end.
 */
#include "engine/picture_cache.hpp"

namespace eng {

TextureRef PictureCache::get(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    if (it->second->picture->lost()) {
        _erase(it->second);
        return nullptr;
    }
    // Splicing relinks the entry without moving it, so the iterator in the index stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return order_.front().picture;
}

void PictureCache::put(const std::string& name, TextureRef picture) {
    if (!picture) return;
    if (auto it = index_.find(name); it != index_.end()) _erase(it->second);
    picture->set_rebakeable(true);
    bytes_ += picture->byte_size();
    order_.push_front({name, std::move(picture)});
    index_[name] = order_.begin();
    _trim();
}

void PictureCache::set_budget(size_t bytes) {
    budget_ = bytes;
    _trim();
}

std::vector<std::string> PictureCache::names() const {
    std::vector<std::string> out;
    for (const Entry& e : order_) out.push_back(e.name);
    return out;
}

void PictureCache::clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

// The name lives in the list entry, so the index is cleared before the entry goes.
void PictureCache::_erase(std::list<Entry>::iterator it) {
    bytes_ -= it->picture->byte_size();
    index_.erase(it->name);
    order_.erase(it);
}

size_t PictureCache::_trim(bool spare_newest) {
    size_t forgotten = 0;
    // From the least recently used end; a picture just put is never its own victim.
    for (auto it = order_.end(); bytes_ > budget_ && it != order_.begin();) {
        auto victim = std::prev(it);
        // Drawn somewhere, or about to be.
        if ((spare_newest && victim == order_.begin()) || victim->picture.use_count() > 1) {
            it = victim;
            continue;
        }
        // This copy keeps the name and picture alive for on_evict after the entry is erased.
        Entry gone = *victim;
        _erase(victim); // `it` is the end or a picture kept: still valid
        ++forgotten;
        if (on_evict) on_evict(gone.name, gone.picture);
    }
    return forgotten;
}

} // namespace eng
