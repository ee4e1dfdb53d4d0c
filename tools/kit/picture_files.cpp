/*
 * Moves pictures between disk and memory through a byte string, so decoding and encoding work on
 * complete data and never on an open file. A failure is printed and handed back as nullopt or
 * false.
 */
#include "kit/picture_files.hpp"

#include <cstdio>
#include <stb_image_write.h>

#include "engine/atomic_file.hpp"

namespace zelmor::kit {

std::optional<eng::Image> load_picture(const std::string& path) {
    std::string bytes;
    const eng::ReadStatus status = eng::read_whole_file(path, bytes);
    if (status == eng::ReadStatus::ABSENT) {
        std::printf("missing %s\n", path.c_str());
        return std::nullopt;
    }
    std::optional<eng::Image> img;
    // A read that fails for a reason other than absence leaves img empty and is reported as
    // unreadable below.
    if (status == eng::ReadStatus::OK)
        img = eng::Image::load_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!img || img->empty()) {
        std::printf("unreadable %s\n", path.c_str());
        return std::nullopt;
    }
    return img;
}

bool save_picture(const eng::Image& img, const std::string& path) {
    std::string png;
    if (!img.empty()) {
        // The same encoder as Image::save_png, so a file comes out byte for byte as it did.
        auto append = [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        };
        // Rows are packed RGBA, hence the stride of width * 4. A failed encode may already have
        // appended bytes, so they are dropped and the check below refuses to write.
        if (!stbi_write_png_to_func(append, &png, img.width(), img.height(), 4, img.data(), img.width() * 4))
            png.clear();
    }
    if (png.empty() || !eng::write_file_atomic(path, png, {.mode = 0644})) {
        std::printf("non salvato %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace zelmor::kit
