/*
 * Packs bytes into a zlib stream in a single call, and unpacks one in 16 KiB pieces so that the
 * size needn't be known ahead and the cap is checked before each piece is kept; a failure in
 * either gives nullopt, never partial output.
 */
#include "engine/detail/deflate.hpp"

#include <array>
#include <zlib.h>

namespace eng::detail {

std::optional<std::string> deflated(std::string_view raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    // compress2 has set size to the real length; without the cut, the unused rest of the
    // worst-case buffer would follow the stream as zero bytes.
    out.resize(size);
    return out;
}

std::optional<std::string> inflated(std::string_view stream, size_t max_bytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::string out;
    std::array<char, 16384> chunk{};
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = uInt(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const size_t got = chunk.size() - z.avail_out;
        if (out.size() + got > max_bytes) {
            // Replaces a possible Z_STREAM_END, which would otherwise let output lacking this last
            // piece pass as whole. With max_bytes 20000, a full first piece (16384) is kept and a
            // full second (32768 in all) ends here.
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk.data(), got);
        if (rc == Z_OK && got == 0 && z.avail_in == 0) rc = Z_DATA_ERROR; // stops before its end
    }
    // Whole, and nothing after it.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    // Every way out of the loop is a break, so zlib's state is freed here on failure too.
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

} // namespace eng::detail
