// Baked pictures by name, within a budget of bytes: when a new one does not fit, the least
// recently used pictures that nothing else holds are forgotten (they can be baked again). A picture
// held by a sprite or a recorded draw list is on screen or about to be, so it always stays.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/texture.hpp"

namespace eng {

class PictureCache {
public:
    explicit PictureCache(size_t budget_bytes) : budget_(budget_bytes) {}

    // nullptr when the name is unknown or its picture was lost (see Texture::lost()); a hit counts
    // as a use.
    TextureRef get(const std::string& name);
    // Keeps the picture under its name (marking it one that may be baked again) and then forgets
    // what no longer fits.
    void put(const std::string& name, TextureRef picture);
    bool contains(const std::string& name) const { return index_.count(name) > 0; }

    void set_budget(size_t bytes);
    // Forgets what no longer fits now: for an owner that has just let go of some pictures. Unlike
    // put, it spares no picture for being the latest used: one nothing holds goes too (a road
    // used last, before the route stopped wanting it, would otherwise stay beside the next one
    // while that is made). How many were forgotten.
    size_t trim() { return _trim(false); }
    size_t budget() const { return budget_; }
    size_t bytes() const { return bytes_; }
    size_t size() const { return index_.size(); }
    std::vector<std::string> names() const; // most recently used first
    void clear();

    // Told of every picture forgotten to stay within the budget.
    std::function<void(const std::string&, const TextureRef&)> on_evict;

private:
    struct Entry {
        std::string name;
        TextureRef picture;
    };
    void _erase(std::list<Entry>::iterator it);
    size_t _trim(bool spare_newest = true);

    size_t budget_, bytes_ = 0;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace eng
