// Decodes pictures on a background thread, for a player of many large pictures (the intro film)
// that must neither hold them all nor stall on a decode it asked for in time. Nothing goes through
// a shared cache: a taken picture belongs to whoever took it and is freed with its last holder.
// Decoding happens on the worker; the texture is made (and later uploaded) on the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/image.hpp"
#include "engine/texture.hpp"

namespace eng {

class PictureLoader {
public:
    PictureLoader();
    // Stops the worker after the picture it is decoding; everything not taken is dropped.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Queues a file for decoding; a file already queued, loading or loaded is left as it is.
    void request(const std::string& path);
    // The picture as a texture, waiting for it if it is still loading (a queued one jumps the
    // queue; one never requested is requested first). nullptr when the file cannot be read.
    // Either way the loader forgets the file.
    TextureRef take(const std::string& path);
    // Drops a request or a loaded picture nobody will take.
    void forget(const std::string& path);

    // Queued, loading or loaded and not yet taken.
    bool has(const std::string& path) const;
    size_t in_flight() const;
    // Bytes of decoded pixels waiting to be taken.
    size_t held_bytes() const;

private:
    enum class Stage { QUEUED, LOADING, DONE };
    struct Entry {
        Stage stage = Stage::QUEUED;
        bool forgotten = false; // asked to go while loading: dropped when done
        std::optional<Image> image;
    };
    void _run();

    mutable std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::string> queue_;
    std::map<std::string, Entry> entries_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace eng
