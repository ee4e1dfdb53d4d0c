#include "engine/replay.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/atomic_file.hpp"
#include "engine/config_file.hpp"

namespace eng {

namespace {

constexpr char MAGIC[8] = {'Z', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint16_t FORMAT = 3;        // 2: the board's replies are in the recording; 3: the facts
constexpr uint16_t OLDEST_FORMAT = 1; // still read: recordings of bug reports made before
constexpr size_t HEAD = sizeof MAGIC + 2;
constexpr double POSITION_STEP = 16.0; // parts of a view pixel

// What a real recording holds at most. Beyond these a file is damaged (or made to do harm: a
// frame of a million seconds, a count of 2^62 frames, millions of switches or files).
constexpr size_t BLOCK_SPLIT = 256u << 10; // a block the writer ends early, should a second hold so much
constexpr uint32_t MAX_BLOCK = 2u << 20;   // that, or a start with its files, or one reply
constexpr uint64_t MAX_ARGS = 64;          // the game's switches
constexpr uint64_t MAX_ARG_BYTES = 1024;
constexpr uint64_t MAX_VERSION_BYTES = 256;
constexpr uint64_t MAX_FILES = 8; // settings files put back (the game keeps one)
constexpr uint64_t MAX_FILE_NAME_BYTES = 64;
constexpr uint64_t MAX_KEPT_FILE_BYTES = ConfigFile::MAX_FILE_BYTES; // what the settings reader reads
constexpr uint64_t MAX_FIXED_FPS = 1000;                             // as --fixed-fps allows
constexpr int64_t MAX_FRAME_MICROS = static_cast<int64_t>(MAX_FRAME_TIME * 1e6);
constexpr double MAX_GAME_SECONDS = 24 * 3600.0;
// Frames come at most this often on average: --fixed-fps 1000. A live frame is never shorter
// than the frame loop's pace, so only a forged file has thousands of frames with no time in them.
constexpr double MAX_FRAMES_PER_SECOND = 1000;
constexpr int64_t MAX_POSITION_STEPS = int64_t(1) << 31; // 134 million view pixels: past any window
constexpr uint64_t MAX_REQUEST = uint64_t(1) << 32;
constexpr uint64_t MAX_REPLY_BYTES = HttpClient::MAX_REPLY_BYTES;
constexpr uint64_t MAX_REPLY_ERROR_BYTES = 1024;
constexpr uint64_t MAX_CHARACTER = 0x10FFFF;

// Record tags. FRAME: one frame, its time as the change from the last one in microseconds.
// REPEAT: that many more frames at the last time (or at the fixed step). REPLY (format 2): an
// HTTP reply handed out in the frame that follows. FACT (format 3): a fact's changed answer, given
// in the frame that follows.
enum Tag : uint8_t { FRAME = 1, REPEAT = 2, INPUT = 3, FOCUS = 4, CHECK = 5, END = 6, REPLY = 7, FACT = 8 };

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
    // A signed varint within [-limit, limit].
    int64_t bounded(int64_t limit) {
        const int64_t v = signed_varint();
        if (v < -limit || v > limit) bad = true;
        return bad ? 0 : v;
    }
    // A text of at most `max` bytes.
    std::string text(uint64_t max) {
        uint64_t n = varint();
        if (bad || n > max || n > data.size() - at) {
            bad = true;
            return {};
        }
        std::string s(data.substr(at, n));
        at += n;
        return s;
    }
};

int64_t to_steps(double v) { return static_cast<int64_t>(std::llround(v * POSITION_STEP)); }

// A settings file's name as the game gives it: a plain name that stays in the scratch directory
// on every platform (no separator, no dot first, no byte a file system may treat otherwise).
bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name.size() > MAX_FILE_NAME_BYTES || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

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
    fixed_step_ = start.fixed_fps > 0;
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
    _put_frame();
    ++frames_;
    frame_due_ = true;
    due_delta_ = delta;
    due_fixed_ = fixed;
    fact_asks_.fill(0);
    fact_changes_ = 0;
}

void ReplayWriter::_put_frame() {
    if (!frame_due_) return;
    frame_due_ = false;
    const double delta = due_delta_;
    if (due_fixed_) {
        ++repeats_;
        return;
    }
    const int64_t micros = frame_micros(delta);
    // In a recording at a fixed step a repeat is of the fixed step: a frame of another time is
    // listed every time.
    if (micros == last_micros_ && !fixed_step_) {
        ++repeats_;
        return;
    }
    _flush_repeats();
    block_ += static_cast<char>(FRAME);
    put_signed(block_, micros - (last_micros_ < 0 ? 0 : last_micros_));
    last_micros_ = micros;
    _split_long_block();
}

void ReplayWriter::_split_long_block() {
    // Blocks end at the once-a-second checks; one that grows this long without one (a storm of
    // events) goes out as it is, so no block outgrows what the reader takes.
    if (block_.size() >= BLOCK_SPLIT) _write_block();
}

void ReplayWriter::input(const InputEvent& e) {
    if (!file_) return;
    _put_frame();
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
    _split_long_block();
}

void ReplayWriter::reply(uint64_t request, const HttpReply& r) {
    if (!file_) return;
    _put_frame();
    _flush_repeats();
    block_ += static_cast<char>(REPLY);
    put_varint(block_, request);
    block_ += static_cast<char>((r.started ? 1 : 0) | (r.transferred ? 2 : 0));
    put_signed(block_, r.status);
    put_text(block_, r.body);
    put_text(block_, r.error.substr(0, MAX_REPLY_ERROR_BYTES));
    _split_long_block();
}

void ReplayWriter::fact(unsigned fact, bool answer) {
    if (!file_ || fact >= MAX_FACTS) return;
    const uint64_t ask = fact_asks_[fact]++;
    // Beyond what a replay reads, the answer stays the last one kept.
    if (answer == fact_answers_[fact] || ask >= MAX_FACT_ASKS || fact_changes_ >= MAX_FACT_CHANGES) return;
    ++fact_changes_;
    // Ahead of the frame under way's own record.
    _put_fact(fact, ask, answer);
}

void ReplayWriter::copy_fact(unsigned fact, uint64_t ask, bool answer) {
    if (!file_ || fact >= MAX_FACTS) return;
    _put_frame(); // the record read came after the frame before
    _put_fact(fact, ask, answer);
}

void ReplayWriter::_put_fact(unsigned fact, uint64_t ask, bool answer) {
    fact_answers_[fact] = answer;
    _flush_repeats();
    block_ += static_cast<char>(FACT);
    block_ += static_cast<char>(fact);
    put_varint(block_, ask);
    block_ += static_cast<char>(answer ? 1 : 0);
}

void ReplayWriter::focus(bool focused) {
    if (!file_) return;
    _put_frame();
    _flush_repeats();
    block_ += static_cast<char>(FOCUS);
    block_ += static_cast<char>(focused ? 1 : 0);
}

void ReplayWriter::check(uint64_t hash) {
    if (!file_) return;
    _put_frame();
    _flush_repeats();
    block_ += static_cast<char>(CHECK);
    put_u64(block_, hash);
    _write_block();
}

void ReplayWriter::finish(uint64_t hash) {
    if (!file_) return;
    _put_frame();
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
    switch (read_whole_file(path, bytes, MAX_FILE_BYTES)) {
    case ReadStatus::OK: break;
    case ReadStatus::ABSENT: error_ = "there is no such file"; return false;
    case ReadStatus::TOO_LARGE:
        error_ = "it is larger than any recording (more than " + std::to_string(MAX_FILE_BYTES >> 20) + " MB)";
        return false;
    default:
        error_ = errno == EISDIR ? "it is a directory, not a recording"
                                 : std::string("it cannot be read: ") + std::strerror(errno);
        return false;
    }
    return load_bytes(std::move(bytes));
}

bool ReplayReader::load_bytes(std::string bytes) {
    *this = ReplayReader{};
    if (bytes.size() < HEAD || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        error_ = "it is not a replay of this game";
        return false;
    }
    format_ = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    if (format_ < OLDEST_FORMAT || format_ > FORMAT) {
        error_ = "it is in replay format " + std::to_string(format_) + ", and this game reads formats " +
                 std::to_string(OLDEST_FORMAT) + " to " + std::to_string(FORMAT);
        return false;
    }
    // The blocks. Only the last may be there in part: that is where a killed run stopped writing.
    size_t at = HEAD;
    bool first = true;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        Cursor c{std::string_view(bytes).substr(at)};
        const uint32_t size = c.u32();
        if (!c.bad && size > MAX_BLOCK) {
            error_ = "it is damaged: the block at byte " + std::to_string(at) + " has an impossible size";
            return false;
        }
        if (c.bad || size_t(size) + 8 > left) {
            cut_short_ = true;
            break;
        }
        const std::string_view payload = std::string_view(bytes).substr(at + 4, size);
        Cursor tail{std::string_view(bytes).substr(at + 4 + size, 4)};
        if (tail.u32() != crc32(payload)) {
            error_ = "it is damaged: the block at byte " + std::to_string(at) + " fails its checksum";
            return false;
        }
        if (first) {
            if (!_read_start(payload)) return false;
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
    if (complete_ && (at_ != records_.size() || cut_short_)) {
        error_ = "it is damaged: something follows its end";
        return false;
    }
    _rewind();
    return true;
}

bool ReplayReader::_read_start(std::string_view payload) {
    Cursor h{payload};
    start_.seed = h.u64();
    const uint64_t fps = h.varint();
    start_.fixed_fps = fps <= MAX_FIXED_FPS ? static_cast<int>(fps) : 0;
    start_.windowed = h.u8() != 0;
    start_.version = h.text(MAX_VERSION_BYTES);
    const uint64_t args = h.varint();
    if (args > MAX_ARGS) h.bad = true;
    for (uint64_t i = 0; i < args && !h.bad; ++i) start_.game_args.push_back(h.text(MAX_ARG_BYTES));
    const uint64_t files = h.varint();
    if (files > MAX_FILES) h.bad = true;
    for (uint64_t i = 0; i < files && !h.bad; ++i) {
        std::string name = h.text(MAX_FILE_NAME_BYTES);
        std::string contents = h.text(MAX_KEPT_FILE_BYTES);
        if (!h.bad && !is_plain_file_name(name)) {
            error_ = "it is damaged: a settings file has no usable name";
            return false;
        }
        for (const auto& kept : start_.files)
            if (kept.first == name) h.bad = true;
        start_.files.emplace_back(std::move(name), std::move(contents));
    }
    if (h.bad || h.at != payload.size() || fps > MAX_FIXED_FPS) {
        error_ = "it is damaged: its start does not read";
        return false;
    }
    return true;
}

void ReplayReader::_rewind() {
    at_ = 0;
    last_micros_ = last_x_ = last_y_ = 0;
    frames_ = 0;
    game_seconds_ = 0;
    facts_ahead_ = 0;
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
        // Both within [0, MAX_FRAME_MICROS]: no sum can overflow.
        last_micros_ += c.bounded(MAX_FRAME_MICROS);
        if (last_micros_ < 0 || last_micros_ > MAX_FRAME_MICROS) c.bad = true;
        out.delta = frame_time_of_micros(last_micros_);
        break;
    case REPEAT:
        out.kind = Record::Kind::FRAMES;
        out.count = c.varint();
        if (out.count == 0) c.bad = true;
        out.delta = start_.fixed_fps > 0 ? 1.0 / start_.fixed_fps : frame_time_of_micros(last_micros_);
        break;
    case INPUT: {
        out.kind = Record::Kind::INPUT;
        const uint8_t type = c.u8(), flags = c.u8();
        if (type > static_cast<uint8_t>(InputEvent::Type::PAD_UP) || flags > 3) c.bad = true;
        out.event.type = static_cast<InputEvent::Type>(type);
        out.event.touch = flags & 1;
        out.event.repeat = flags & 2;
        last_x_ += c.bounded(2 * MAX_POSITION_STEPS);
        last_y_ += c.bounded(2 * MAX_POSITION_STEPS);
        if (std::abs(last_x_) > MAX_POSITION_STEPS || std::abs(last_y_) > MAX_POSITION_STEPS) c.bad = true;
        out.event.position = {double(last_x_) / POSITION_STEP, double(last_y_) / POSITION_STEP};
        out.event.button = static_cast<int>(c.bounded(INT32_MAX));
        const uint8_t key = c.u8();
        if (key > static_cast<uint8_t>(Key::OTHER)) c.bad = true;
        out.event.key = static_cast<Key>(key);
        const uint64_t character = c.varint();
        if (character > MAX_CHARACTER) c.bad = true;
        out.event.character = static_cast<char32_t>(character);
        if (out.event.type == InputEvent::Type::WHEEL)
            out.event.wheel = double(c.bounded(MAX_POSITION_STEPS)) / POSITION_STEP;
        if (out.event.type == InputEvent::Type::PAD_DOWN || out.event.type == InputEvent::Type::PAD_UP) {
            const uint8_t pad = c.u8();
            if (pad > static_cast<uint8_t>(PadButton::OTHER)) c.bad = true;
            out.event.pad = static_cast<PadButton>(pad);
            out.event.pad_id = static_cast<int>(c.bounded(INT32_MAX));
        }
        break;
    }
    case FOCUS:
        out.kind = Record::Kind::FOCUS;
        out.focused = c.u8() != 0;
        break;
    case REPLY: {
        if (format_ < 2) {
            c.bad = true;
            break;
        }
        out.kind = Record::Kind::REPLY;
        out.request = c.varint();
        const uint8_t flags = c.u8();
        out.reply.started = flags & 1;
        out.reply.transferred = flags & 2;
        out.reply.status = static_cast<long>(c.bounded(999));
        out.reply.body = c.text(MAX_REPLY_BYTES);
        out.reply.error = c.text(MAX_REPLY_ERROR_BYTES);
        if (out.request == 0 || out.request > MAX_REQUEST || flags > 3 || out.reply.status < 0) c.bad = true;
        break;
    }
    case FACT: {
        out.kind = Record::Kind::FACT;
        const uint8_t fact = c.u8();
        out.ask = c.varint();
        const uint8_t answer = c.u8();
        out.fact = fact;
        out.answer = answer != 0;
        if (format_ < 3 || fact >= MAX_FACTS || out.ask >= MAX_FACT_ASKS || answer > 1 ||
            ++facts_ahead_ > MAX_FACT_CHANGES)
            c.bad = true;
        break;
    }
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
    if (!c.bad && out.kind == Record::Kind::FRAMES) {
        // The run's length: at most a day of game time, at most MAX_FRAMES_PER_SECOND frames a
        // second of it. In doubles: a count of 2^64 cannot wrap around.
        const double seconds = game_seconds_ + double(out.count) * out.delta;
        const double frames = double(frames_) + double(out.count);
        if (seconds > MAX_GAME_SECONDS || frames > MAX_FRAMES_PER_SECOND * (seconds + 1)) c.bad = true;
        else {
            game_seconds_ = seconds;
            frames_ += out.count;
            facts_ahead_ = 0;
        }
    }
    if (c.bad) {
        error_ = "it is damaged: a record does not read (" + std::to_string(at_) + " bytes into its frames)";
        at_ = records_.size();
        return false;
    }
    at_ = c.at;
    return true;
}

// ---- facts in a replay

void RecordedFacts::put(const ReplayReader::Record& r) {
    // The reader bounds them: no more than MAX_FACT_CHANGES before a frame.
    due_.push_back({r.fact, r.ask, r.answer});
}

bool RecordedFacts::answer(unsigned fact) {
    if (fact >= MAX_FACTS) return true;
    const uint64_t ask = asks_[fact]++;
    // Recorded in the order the game asked: the next change is this ask's, or a later one's.
    if (next_ < due_.size() && due_[next_].fact == fact && due_[next_].ask == ask)
        answers_[fact] = due_[next_++].answer;
    return answers_[fact];
}

void RecordedFacts::end_frame() {
    for (; next_ < due_.size(); ++next_) answers_[due_[next_].fact] = due_[next_].answer;
    due_.clear();
    next_ = 0;
    asks_.fill(0);
}

} // namespace eng
