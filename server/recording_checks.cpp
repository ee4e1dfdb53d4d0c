#include "recording_checks.hpp"

#include "engine/replay.hpp"

namespace board {

namespace {

// A frame of a real run takes between these (the game's loop clamps a slower one to the longest).
constexpr int64_t SHORTEST_FRAME_MICROS = 4000, LONGEST_FRAME_MICROS = 100000;
// Slack for the clocks of the two ends: the ticket's reply on its way, the run's last frame.
constexpr double CLOCK_SLACK_SECONDS = 2.0;
// The switches a ranked run may be played with: the one that puts a development build on this board.
bool ranked_switch(const std::string& s) { return s == "realboard"; }

} // namespace

std::string check_recording(std::string_view bytes, uint64_t seed, double wall_seconds, double lead_seconds) {
    eng::ReplayReader reader;
    if (!reader.load_bytes(std::string(bytes))) return "the recording is damaged: " + reader.error();
    const eng::ReplayStart& start = reader.start();
    if (start.seed != seed) return "the run was played on another seed than its ticket's";
    for (const std::string& a : start.game_args)
        if (!ranked_switch(a)) return "the run was played with a developer switch";
    if (!reader.complete()) return "the recording stops before the run's end";
    double game_seconds = 0;
    eng::ReplayReader::Record r;
    while (reader.next(r)) {
        if (r.kind == eng::ReplayReader::Record::Kind::REPLY) return "the recording holds a board's reply";
        if (r.kind != eng::ReplayReader::Record::Kind::FRAMES) continue;
        const int64_t micros = eng::frame_micros(r.delta);
        if (micros < SHORTEST_FRAME_MICROS || micros > LONGEST_FRAME_MICROS)
            return "the run has frames no real run has";
        game_seconds += double(r.count) * r.delta;
    }
    if (!reader.error().empty()) return "the recording is damaged: " + reader.error();
    // Played faster than the clock (worked out ahead, or by a program at speed), or slower (in slow
    // motion: the game's clock held back while the player's runs on).
    if (game_seconds > wall_seconds + CLOCK_SLACK_SECONDS) return "the run took less time than its game time";
    if (game_seconds < wall_seconds - lead_seconds - CLOCK_SLACK_SECONDS)
        return "the run took longer than its game time: it was played in slow motion";
    return "";
}

} // namespace board
