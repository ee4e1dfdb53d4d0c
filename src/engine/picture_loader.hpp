// Decodes pictures on a background thread, for a player of many large pictures (the intro film)
// that must neither hold them all nor stall on a decode it asked for in time. Nothing goes through
// a shared cache: a taken picture belongs to whoever took it and is freed with its last holder.
// A requested file is read at once, in its compressed form, but only the first DECODED_AHEAD of
// those waiting are decoded: a 1080 x 1920 picture is 8 MB decoded and a tenth of that as a file.
// Reading and decoding happen on the worker; the texture is made (and later uploaded) on the main
// thread.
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
    // Decoded pictures waiting to be taken, at most: at 24 pictures a second, a sixth of a second
    // ahead, several times what a decode takes.
    static constexpr size_t DECODED_AHEAD = 4;

    PictureLoader();
    // Stops the worker after the file it is reading or decoding; everything not taken is dropped.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Queues a file; a file already queued, loading or loaded is left as it is. Files are read and
    // decoded in the order they were asked for.
    void request(const std::string& path);
    // The picture as a texture, waiting for it if it is still loading (it jumps the queue; one
    // never requested is requested first). nullptr when the file cannot be read. Either way the
    // loader forgets the file.
    TextureRef take(const std::string& path);
    // The same as the picture itself, for a player that shows it in a texture of its own.
    std::optional<Image> take_image(const std::string& path);
    // Drops a request or a loaded picture nobody will take.
    void forget(const std::string& path);

    // Queued, loading or loaded and not yet taken.
    bool has(const std::string& path) const;
    size_t in_flight() const;
    // Bytes held for pictures not yet taken: their decoded pixels and their files still to decode.
    size_t held_bytes() const;
    // Decoded pictures waiting to be taken.
    size_t decoded() const;

private:
    enum class Stage { QUEUED, READ, DONE };
    struct Entry {
        Stage stage = Stage::QUEUED;
        bool busy = false;      // the worker is reading or decoding it
        bool forgotten = false; // asked to go while busy: dropped when done
        bool wanted = false;    // taken: decoded whatever the bound
        std::string file;       // READ: the file's bytes
        std::optional<Image> image;
    };
    // The next file for the worker and whether it is to be decoded (else read), or nothing.
    std::optional<std::pair<std::string, bool>> _next_job() const;
    void _run();

    mutable std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::string> queue_; // the files not DONE, in the order asked for
    std::map<std::string, Entry> entries_;
    size_t decoded_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace eng
