// Recordings of a run, to play it again exactly: what the run started from (seed, the options
// that change what happens, the game's switches, the settings files as they were), then every
// frame's time, every input event and focus change in the frame it came, and a hash of the
// game's state once a second of game time.
//
// The file: "ZMREPLAY", a two-byte format number, then blocks of [u32 size][payload][u32 CRC-32],
// all little-endian, every field of a fixed width or a varint: a recording made on any platform
// replays on any other. The first block is the start; each later one holds about a second of
// records and is written out as soon as it is full, so a run that is killed loses at most its
// last second. Frames at the fixed step or at the previous frame's time are counted, not listed:
// an hour at --fixed-fps is a few tens of kilobytes, an hour in a window a few hundred. Format 2
// adds the board's replies, in the frame they arrived in; format 3 the platform's answers to what
// the run's flow asks of it (see App::recorded_fact), in the frame they were given; formats 1 and
// 2 still read.
//
// Recordings come from strangers (bug reports, ranked runs to verify), so the reader takes
// nothing on trust: every count, size, time and position is bounded by what a real recording can
// hold, and a file that breaks a bound is damaged, never played.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/http_client.hpp"
#include "engine/input.hpp"

namespace eng {

struct ReplayStart {
    uint64_t seed = 0;
    int fixed_fps = 0; // 0: every frame's time is in the recording
    std::vector<std::string> game_args;
    std::vector<std::pair<std::string, std::string>> files; // name in the user data directory, contents
    std::string version;                                    // of the game that recorded it
    bool windowed = false;
};

// The longest frame time live play gives the game: a stall (a slow disk, a window dragged, a
// laptop asleep) counts as this much, so no step has to catch up with more.
constexpr double MAX_FRAME_TIME = 0.1;
// The shortest: no real run's frame is shorter, and a ranked board refuses a run that has one. A
// display faster than this (a browser's animation frames follow it) has its frames joined.
constexpr double MIN_FRAME_TIME = 0.004;

// Facts of the platform the run's flow turns on (whether a picture is made yet, say): a
// recording keeps each answer that differs from the last one given for the fact (the first one
// when it is "no"), with how many times the fact was asked before in its frame; a replay gives
// back the recorded answers in their place. Fact numbers are the game's, below MAX_FACTS.
constexpr unsigned MAX_FACTS = 8;
// What a real frame holds at most: asks of one fact, and changed answers.
constexpr uint64_t MAX_FACT_ASKS = 256;
constexpr unsigned MAX_FACT_CHANGES = 64;
// Every fact's answer before any is recorded: "yes".
inline std::array<bool, MAX_FACTS> first_fact_answers() {
    std::array<bool, MAX_FACTS> a;
    a.fill(true);
    return a;
}

// Frame times are whole microseconds (or the fixed step), so a replay gets the very same doubles.
inline int64_t frame_micros(double delta) { return static_cast<int64_t>(delta * 1e6 + 0.5); }
inline double frame_time_of_micros(int64_t micros) { return static_cast<double>(micros) / 1e6; }
// Event positions are kept to 1/16 of a view pixel, and rounded so before the game sees them.
InputEvent quantized(InputEvent e);

class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Creates the file; false (with error()) when it cannot.
    bool open(const std::string& path);
    // Writes the start: before the first frame.
    void start(const ReplayStart& start);
    const std::string& error() const { return error_; }

    // One frame of `delta` seconds; at the fixed step when `fixed`.
    void frame(double delta, bool fixed);
    void input(const InputEvent& e);
    void focus(bool focused);
    // A reply of the HTTP client, the `request`-th started, handed out in the frame about to be
    // recorded.
    void reply(uint64_t request, const HttpReply& reply);
    // The platform's answer to fact `fact`, asked in the frame under way; kept when it changed.
    void fact(unsigned fact, bool answer);
    // A changed answer as a reader gives it (see ReplayReader::Record), for the frame that follows:
    // what a tool that rewrites a recording copies.
    void copy_fact(unsigned fact, uint64_t ask, bool answer);
    // The state's hash after the frame just recorded; ends the block and writes it out.
    void check(uint64_t hash);
    // The end mark with the final state's hash; closes the file.
    void finish(uint64_t hash);
    bool finished() const { return file_ == nullptr; }
    uint64_t frames() const { return frames_; }

private:
    void _put_frame();
    void _put_fact(unsigned fact, uint64_t ask, bool answer);
    void _flush_repeats();
    void _split_long_block();
    void _write_block();

    std::FILE* file_ = nullptr;
    std::string path_, error_, block_;
    uint64_t frames_ = 0, repeats_ = 0;
    bool fixed_step_ = false;
    // The frame under way goes down after the facts asked in it: a replay has them before its step.
    bool frame_due_ = false, due_fixed_ = false;
    double due_delta_ = 0;
    std::array<bool, MAX_FACTS> fact_answers_ = first_fact_answers();
    std::array<uint64_t, MAX_FACTS> fact_asks_{};
    unsigned fact_changes_ = 0;
    int64_t last_micros_ = -1;
    int64_t last_x_ = 0, last_y_ = 0;
};

class ReplayReader {
public:
    struct Record {
        enum class Kind { FRAMES, INPUT, FOCUS, REPLY, FACT, CHECK, END } kind = Kind::FRAMES;
        uint64_t count = 0; // FRAMES: how many, each of `delta` seconds
        double delta = 0;
        InputEvent event;
        bool focused = false;
        uint64_t request = 0; // REPLY: which request (1 for the first started), and its reply
        HttpReply reply;
        unsigned fact = 0; // FACT: which, from which of its asks in the frame that follows, and the answer
        uint64_t ask = 0;
        bool answer = true;
        uint64_t hash = 0; // CHECK, END
    };

    // Larger files are refused unread: hours of a run in a window take a few megabytes.
    static constexpr size_t MAX_FILE_BYTES = 64u << 20;

    // Reads and checks the whole file; false with error() saying what is wrong with it.
    bool load(const std::string& path);
    // The same for a file's bytes already read.
    bool load_bytes(std::string bytes);
    const std::string& error() const { return error_; }
    const ReplayStart& start() const { return start_; }
    // False when the file stops before its end mark (the recorded game was killed).
    bool complete() const { return complete_; }
    // The file's last block is there only in part (where a killed run stopped writing).
    bool cut_short() const { return cut_short_; }
    // A recording from before facts were kept: the replay asks the platform itself.
    bool keeps_facts() const { return format_ >= 3; }

    // The next record, in order; false when there are no more.
    bool next(Record& out);

private:
    bool _read_start(std::string_view payload);
    void _rewind();

    std::string error_;
    ReplayStart start_;
    unsigned format_ = 0;
    std::string records_; // the blocks' payloads after the start, one after another
    size_t at_ = 0;
    bool complete_ = false, cut_short_ = false;
    int64_t last_micros_ = 0;
    int64_t last_x_ = 0, last_y_ = 0;
    uint64_t frames_ = 0;
    double game_seconds_ = 0;  // the game time of the frames read so far
    unsigned facts_ahead_ = 0; // FACT records since the last frames
};

// A replay's side of the facts: the recorded answers, given back as the game asks.
class RecordedFacts {
public:
    // A FACT record, for the frame that follows.
    void put(const ReplayReader::Record& r);
    // The answer to fact `fact` asked now.
    bool answer(unsigned fact);
    // After each frame's step: what the frame did not ask for still holds for later asks.
    void end_frame();

private:
    struct Change {
        unsigned fact;
        uint64_t ask;
        bool answer;
    };
    std::vector<Change> due_; // in the order they were asked
    size_t next_ = 0;
    std::array<bool, MAX_FACTS> answers_ = first_fact_answers();
    std::array<uint64_t, MAX_FACTS> asks_{};
};

} // namespace eng
