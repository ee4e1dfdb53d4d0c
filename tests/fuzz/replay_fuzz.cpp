// Fuzzes the replay reader, which reads strangers' recordings: any bytes are refused with a reason
// or load, and a file that loads reads record by record to its end, every record within what a
// real recording holds (so a replay of it ends, in bounded time and memory).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/replay.hpp"
#include "quiet_log.hpp"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ReplayReader reader;
    const bool loaded = reader.load_bytes(std::string(reinterpret_cast<const char*>(data), size));
    check(loaded == reader.error().empty());
    if (!loaded) return 0;
    check(reader.start().fixed_fps >= 0 && reader.start().fixed_fps <= 1000);
    check(reader.start().game_args.size() <= 64 && reader.start().files.size() <= 8);
    double seconds = 0;
    uint64_t frames = 0;
    bool ended = false;
    using Kind = eng::ReplayReader::Record::Kind;
    eng::ReplayReader::Record r;
    while (reader.next(r)) {
        check(!ended); // nothing follows the end mark
        switch (r.kind) {
        case Kind::FRAMES:
            check(r.count > 0 && r.delta >= 0 && r.delta <= 1.0);
            check(r.delta <= eng::MAX_FRAME_TIME || reader.start().fixed_fps > 0);
            frames += r.count;
            seconds += double(r.count) * r.delta;
            break;
        case Kind::INPUT:
            check(std::isfinite(r.event.position.x) && std::isfinite(r.event.position.y));
            check(std::isfinite(r.event.wheel));
            break;
        case Kind::REPLY: check(r.request > 0 && r.reply.body.size() <= eng::HttpClient::MAX_REPLY_BYTES); break;
        case Kind::FACT: check(r.fact < eng::MAX_FACTS && r.ask < eng::MAX_FACT_ASKS); break;
        case Kind::END: ended = true; break;
        default: break;
        }
    }
    check(reader.error().empty()); // every record of a file that loaded reads
    check(ended == reader.complete());
    check(seconds <= 24 * 3600.0 && double(frames) <= 1000 * (seconds + 1));
    return 0;
}
