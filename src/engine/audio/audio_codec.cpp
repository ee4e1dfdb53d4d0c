/*
 * Turns WAV and Ogg Vorbis bytes into clips of 16-bit samples with at most two channels, and
 * writes such samples back as WAV. Loading reads the file whole and picks a decoder by the first
 * four bytes; each decoder checks its input, copies the kept channels into a new vector and moves
 * that into the clip. Writing builds the complete file in memory first, so saving is a single
 * block write. The functions share no state.
 */
#include "engine/audio/audio_codec.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/log.hpp"

namespace eng {

namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Scales by 32767 both ways, so -1.0 becomes -32767 and 0.5 becomes 16384; louder input is
// clipped.
int16_t from_real(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// One stored sample of the given encoding as a 16-bit value.
int16_t read_sample(const uint8_t* p, int bits, bool is_float) {
    if (is_float) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            // NaN would pass through the clamp and reach lround, so values that are not finite
            // become silence.
            return std::isfinite(f) ? from_real(f) : 0;
        }
        double d;
        std::memcpy(&d, p, 8);
        return std::isfinite(d) ? from_real(d) : 0;
    }
    switch (bits) {
    // 8-bit WAV is unsigned with its middle at 128: 0 becomes -32768, 128 becomes 0, 255 becomes
    // 32512.
    case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
    case 16: return static_cast<int16_t>(le16(p));
    // Little-endian puts the low byte first, so skipping it keeps the top 16 of 24 bits; the
    // 32-bit case skips two.
    case 24: return static_cast<int16_t>(le16(p + 1));
    default: return static_cast<int16_t>(le16(p + 2));
    }
}

} // namespace

AudioClip decode_wav(std::span<const uint8_t> bytes) {
    const uint8_t* b = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        log_warning("invalid WAV: no RIFF/WAVE header");
        return {};
    }
    int format = 0, channels = 0, rate = 0, bits = 0, block = 0;
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    size_t at = 12;
    while (at + 8 <= n) {
        const uint8_t* chunk = b + at;
        size_t size = le32(chunk + 4);
        size_t body = at + 8;
        // The loop condition keeps body at or below n, so this cannot wrap, and a chunk claiming
        // more than the file holds is cut to what is there.
        size_t avail = std::min(size, n - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = static_cast<int>(std::min<uint32_t>(le32(chunk + 12), 1'000'000));
            block = le16(chunk + 20);
            bits = le16(chunk + 22);
            // The extensible format stores the real code at the start of its sub-format field, 24
            // bytes into the chunk body; reading two bytes there needs 26.
            if (format == 0xFFFE && avail >= 26) format = le16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = b + body;
            data_size = avail; // a truncated file keeps what it has
        }
        if (size > n - body) break;
        // Chunks are padded to an even length: after a size of 5 the next one starts 6 bytes on.
        at = body + size + (size & 1);
    }
    bool is_float = format == 3;
    bool known = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                 (is_float && (bits == 32 || bits == 64));
    if (!known || channels < 1 || rate <= 0 || data == nullptr) {
        log_warning("unsupported WAV (format %d, %d bits, %d channels)", format, bits, channels);
        return {};
    }
    const int bytes_per_sample = bits / 8;
    // A block size of zero or too small would divide by zero or overlap frames; a larger one stays
    // as the stride, so padding is skipped.
    if (block < bytes_per_sample * channels) block = bytes_per_sample * channels;
    const int keep = std::min(channels, 2);
    const size_t frames = data_size / static_cast<size_t>(block);
    std::vector<int16_t> out(frames * keep);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < keep; ++c)
            out[f * keep + c] = read_sample(data + f * block + c * bytes_per_sample, bits, is_float);
    return AudioClip(std::move(out), rate, keep);
}

AudioClip decode_ogg(std::span<const uint8_t> bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return {};
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &decoded);
    if (frames <= 0 || decoded == nullptr || channels < 1) {
        std::free(decoded);
        log_warning("unreadable Ogg Vorbis");
        return {};
    }
    const int keep = std::min(channels, 2);
    std::vector<int16_t> out(static_cast<size_t>(frames) * keep);
    for (size_t f = 0; f < static_cast<size_t>(frames); ++f)
        for (int c = 0; c < keep; ++c) out[f * keep + c] = decoded[f * channels + c];
    std::free(decoded);
    return AudioClip(std::move(out), rate, keep);
}

AudioClip load_audio_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_warning("audio file missing: %s", path.c_str());
        return {};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return decode_ogg(bytes);
    AudioClip clip = decode_wav(bytes);
    // decode_wav does not know the path, so the name is logged here.
    if (clip.empty()) log_warning("audio file unreadable: %s", path.c_str());
    return clip;
}

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, int rate, int channels) {
    channels = std::clamp(channels, 1, 2);
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + static_cast<size_t>(data_bytes));
    size_t at = 0;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        out[at++] = static_cast<uint8_t>(v);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // Counts what follows this field: 36 header bytes plus the data, so 96000 data bytes give
    // 96036.
    put32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    tag("data");
    put32(data_bytes);
    for (int16_t s : samples) put16(static_cast<uint16_t>(s));
    return out;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels) {
    std::vector<uint8_t> bytes = encode_wav(samples, rate, channels);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        log_warning("cannot write %s", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the buffer, so a full disk may show only here; it stands first so that the
    // file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) log_warning("incomplete write of %s", path.c_str());
    return ok;
}

} // namespace eng
