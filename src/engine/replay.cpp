#include "engine/replay.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/atomic_file.hpp"

namespace eng {

namespace {

constexpr char MAGIC[8] = {'Z', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint16_t FORMAT = 1;
constexpr size_t HEAD = sizeof MAGIC + 2;
constexpr uint32_t MAX_BLOCK = 64u << 20;
constexpr double POSITION_STEP = 16.0; // parts of a view pixel

// Record tags. FRAME: one frame, its time as the change from the last one in microseconds.
// REPEAT: that many more frames at the last time (or at the fixed step).
enum Tag : uint8_t { FRAME = 1, REPEAT = 2, INPUT = 3, FOCUS = 4, CHECK = 5, END = 6 };

uint32_t crc32(std::string_view data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_varint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
void put_signed(std::string& out, int64_t v) {
    put_varint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}
void put_text(std::string& out, const std::string& s) {
    put_varint(out, s.size());
    out += s;
}

// Reads from a payload; any read past its end sets `bad` and gives 0.
struct Cursor {
    std::string_view data;
    size_t at = 0;
    bool bad = false;
    uint8_t u8() {
        if (at >= data.size()) {
            bad = true;
            return 0;
        }
        return static_cast<uint8_t>(data[at++]);
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(u8()) << (8 * i);
        return v;
    }
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = u8();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    int64_t signed_varint() {
        uint64_t z = varint();
        return static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
    }
    std::string text() {
        uint64_t n = varint();
        if (bad || n > data.size() - at) {
            bad = true;
            return {};
        }
        std::string s(data.substr(at, n));
        at += n;
        return s;
    }
};

int64_t to_steps(double v) { return static_cast<int64_t>(std::llround(v * POSITION_STEP)); }

} // namespace

InputEvent quantized(InputEvent e) {
    e.position = {double(to_steps(e.position.x)) / POSITION_STEP, double(to_steps(e.position.y)) / POSITION_STEP};
    e.wheel = double(to_steps(e.wheel)) / POSITION_STEP;
    return e;
}

// ---- writing

ReplayWriter::~ReplayWriter() {
    if (file_) std::fclose(file_);
}

bool ReplayWriter::open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = path + " cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}

void ReplayWriter::start(const ReplayStart& start) {
    if (!file_) return;
    std::string head(MAGIC, sizeof MAGIC);
    head += static_cast<char>(FORMAT & 0xFF);
    head += static_cast<char>(FORMAT >> 8);
    put_u64(block_, start.seed);
    put_varint(block_, static_cast<uint64_t>(start.fixed_fps));
    block_ += static_cast<char>(start.windowed ? 1 : 0);
    put_text(block_, start.version);
    put_varint(block_, start.game_args.size());
    for (const auto& a : start.game_args) put_text(block_, a);
    put_varint(block_, start.files.size());
    for (const auto& [name, contents] : start.files) {
        put_text(block_, name);
        put_text(block_, contents);
    }
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size())
        error_ = path_ + " cannot be written: " + std::strerror(errno);
    _write_block();
}

void ReplayWriter::_flush_repeats() {
    if (repeats_ == 0) return;
    block_ += static_cast<char>(REPEAT);
    put_varint(block_, repeats_);
    repeats_ = 0;
}

void ReplayWriter::frame(double delta, bool fixed) {
    if (!file_) return;
    ++frames_;
    if (fixed) {
        ++repeats_;
        return;
    }
    const int64_t micros = frame_micros(delta);
    if (micros == last_micros_) {
        ++repeats_;
        return;
    }
    _flush_repeats();
    block_ += static_cast<char>(FRAME);
    put_signed(block_, micros - (last_micros_ < 0 ? 0 : last_micros_));
    last_micros_ = micros;
}

void ReplayWriter::input(const InputEvent& e) {
    if (!file_) return;
    _flush_repeats();
    block_ += static_cast<char>(INPUT);
    block_ += static_cast<char>(e.type);
    block_ += static_cast<char>((e.touch ? 1 : 0) | (e.repeat ? 2 : 0));
    const int64_t x = to_steps(e.position.x), y = to_steps(e.position.y);
    put_signed(block_, x - last_x_);
    put_signed(block_, y - last_y_);
    last_x_ = x;
    last_y_ = y;
    put_signed(block_, e.button);
    block_ += static_cast<char>(e.key);
    put_varint(block_, e.character);
    if (e.type == InputEvent::Type::WHEEL) put_signed(block_, to_steps(e.wheel));
    if (e.type == InputEvent::Type::PAD_DOWN || e.type == InputEvent::Type::PAD_UP) {
        block_ += static_cast<char>(e.pad);
        put_signed(block_, e.pad_id);
    }
}

void ReplayWriter::focus(bool focused) {
    if (!file_) return;
    _flush_repeats();
    block_ += static_cast<char>(FOCUS);
    block_ += static_cast<char>(focused ? 1 : 0);
}

void ReplayWriter::check(uint64_t hash) {
    if (!file_) return;
    _flush_repeats();
    block_ += static_cast<char>(CHECK);
    put_u64(block_, hash);
    _write_block();
}

void ReplayWriter::finish(uint64_t hash) {
    if (!file_) return;
    _flush_repeats();
    block_ += static_cast<char>(END);
    put_varint(block_, frames_);
    put_u64(block_, hash);
    _write_block();
    if (std::fclose(file_) != 0 && error_.empty()) error_ = path_ + " cannot be written: " + std::strerror(errno);
    file_ = nullptr;
}

void ReplayWriter::_write_block() {
    std::string framed;
    framed.reserve(block_.size() + 8);
    put_u32(framed, static_cast<uint32_t>(block_.size()));
    framed += block_;
    put_u32(framed, crc32(block_));
    block_.clear();
    // Written out at once: a run killed a moment later still leaves everything up to here.
    if (std::fwrite(framed.data(), 1, framed.size(), file_) != framed.size() || std::fflush(file_) != 0) {
        if (error_.empty()) error_ = path_ + " cannot be written: " + std::strerror(errno);
    }
}

// ---- reading

bool ReplayReader::load(const std::string& path) {
    std::string bytes;
    switch (read_whole_file(path, bytes)) {
    case ReadStatus::OK: break;
    case ReadStatus::ABSENT: error_ = "there is no such file"; return false;
    default: error_ = std::string("it cannot be read: ") + std::strerror(errno); return false;
    }
    if (bytes.size() < HEAD || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        error_ = "it is not a replay of this game";
        return false;
    }
    const unsigned format = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    if (format != FORMAT) {
        error_ = "it is in replay format " + std::to_string(format) + ", and this game reads format " +
                 std::to_string(FORMAT);
        return false;
    }
    // The blocks. One that runs past the end of the file is where a killed run stopped writing.
    size_t at = HEAD;
    bool first = true;
    bool cut_short = false;
    while (at < bytes.size()) {
        Cursor c{std::string_view(bytes).substr(at)};
        const uint32_t size = c.u32();
        if (c.bad || size > MAX_BLOCK || size_t(size) + 8 > bytes.size() - at) {
            if (size > MAX_BLOCK) {
                error_ = "it is damaged: the block at byte " + std::to_string(at) + " has an impossible size";
                return false;
            }
            cut_short = true;
            break;
        }
        const std::string_view payload = std::string_view(bytes).substr(at + 4, size);
        Cursor tail{std::string_view(bytes).substr(at + 4 + size, 4)};
        if (tail.u32() != crc32(payload)) {
            error_ = "it is damaged: the block at byte " + std::to_string(at) + " fails its checksum";
            return false;
        }
        if (first) {
            Cursor h{payload};
            start_.seed = h.u64();
            start_.fixed_fps = static_cast<int>(h.varint());
            start_.windowed = h.u8() != 0;
            start_.version = h.text();
            const uint64_t args = h.varint();
            for (uint64_t i = 0; i < args && !h.bad; ++i) start_.game_args.push_back(h.text());
            const uint64_t files = h.varint();
            for (uint64_t i = 0; i < files && !h.bad; ++i) {
                std::string name = h.text();
                std::string contents = h.text();
                start_.files.emplace_back(std::move(name), std::move(contents));
            }
            if (h.bad || h.at != payload.size() || start_.fixed_fps < 0 || start_.fixed_fps > 1000) {
                error_ = "it is damaged: its start does not read";
                return false;
            }
            first = false;
        } else {
            records_.append(payload);
        }
        at += 8 + size;
    }
    if (first) {
        error_ = "it is damaged: it stops before the end of its start";
        return false;
    }
    // Every record must read, and nothing may follow the end mark.
    Record r;
    while (next(r)) {
        if (r.kind == Record::Kind::END) {
            complete_ = true;
            break;
        }
    }
    if (!error_.empty()) return false;
    if (complete_ && (at_ != records_.size() || cut_short)) {
        error_ = "it is damaged: something follows its end";
        return false;
    }
    at_ = 0;
    last_micros_ = last_x_ = last_y_ = 0;
    return true;
}

bool ReplayReader::next(Record& out) {
    if (at_ >= records_.size()) return false;
    Cursor c{records_, at_};
    const uint8_t tag = c.u8();
    out = Record{};
    switch (tag) {
    case FRAME:
        out.kind = Record::Kind::FRAMES;
        out.count = 1;
        last_micros_ += c.signed_varint();
        out.delta = frame_time_of_micros(last_micros_);
        if (last_micros_ < 0) c.bad = true;
        break;
    case REPEAT:
        out.kind = Record::Kind::FRAMES;
        out.count = c.varint();
        out.delta = start_.fixed_fps > 0 ? 1.0 / start_.fixed_fps : frame_time_of_micros(last_micros_);
        break;
    case INPUT: {
        out.kind = Record::Kind::INPUT;
        const uint8_t type = c.u8(), flags = c.u8();
        if (type > static_cast<uint8_t>(InputEvent::Type::PAD_UP)) c.bad = true;
        out.event.type = static_cast<InputEvent::Type>(type);
        out.event.touch = flags & 1;
        out.event.repeat = flags & 2;
        last_x_ += c.signed_varint();
        last_y_ += c.signed_varint();
        out.event.position = {double(last_x_) / POSITION_STEP, double(last_y_) / POSITION_STEP};
        out.event.button = static_cast<int>(c.signed_varint());
        const uint8_t key = c.u8();
        if (key > static_cast<uint8_t>(Key::OTHER)) c.bad = true;
        out.event.key = static_cast<Key>(key);
        out.event.character = static_cast<char32_t>(c.varint());
        if (out.event.type == InputEvent::Type::WHEEL) out.event.wheel = double(c.signed_varint()) / POSITION_STEP;
        if (out.event.type == InputEvent::Type::PAD_DOWN || out.event.type == InputEvent::Type::PAD_UP) {
            const uint8_t pad = c.u8();
            if (pad > static_cast<uint8_t>(PadButton::OTHER)) c.bad = true;
            out.event.pad = static_cast<PadButton>(pad);
            out.event.pad_id = static_cast<int>(c.signed_varint());
        }
        break;
    }
    case FOCUS:
        out.kind = Record::Kind::FOCUS;
        out.focused = c.u8() != 0;
        break;
    case CHECK:
        out.kind = Record::Kind::CHECK;
        out.hash = c.u64();
        break;
    case END:
        out.kind = Record::Kind::END;
        out.count = c.varint();
        out.hash = c.u64();
        break;
    default: c.bad = true;
    }
    if (c.bad) {
        error_ = "it is damaged: a record does not read (" + std::to_string(at_) + " bytes into its frames)";
        at_ = records_.size();
        return false;
    }
    at_ = c.at;
    return true;
}

} // namespace eng
