// A ranked run: played on the seed the world board gave for it, recorded alone (from the tap that
// starts it to its end), and played back by `zelmor --verify` in a fresh game. For the two to
// agree, a run depends on nothing from before it but what its recording carries (the seed, the
// settings file, the switches): whatever else a run inherits from the last one and acts on is put
// back to where a fresh game has it.
#include <utility>

#include "engine/atomic_file.hpp"
#include "engine/log.hpp"
#include "engine/replay.hpp"
#include "game/art/rider.hpp"
#include "game/board/leaderboard.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

namespace {
// The run under way, in the user data directory; written over by the next ranked run.
constexpr const char* RANKED_RUN_FILE = "ranked-run.zrp";
} // namespace

void Game::play_next_run_on(uint64_t seed, std::string recording) {
    _next_run_seed = seed;
    _next_run_recording = std::move(recording);
}

void Game::_begin_ranked_run() {
    if (app_.recording_run()) app_.abandon_run_recording(); // a run that began before this one's end
    _run_ticket.clear();
    _ranked_score = 0; // a score still waiting for its recording is not sent: that run is over
    // A run on the public board is played on its ticket's seed, when a ticket is there in time.
    if (!_next_run_seed && board && board->ranks_runs())
        if (std::optional<Leaderboard::RunTicket> t = board->take_ticket()) {
            play_next_run_on(t->seed, app_.user_data_dir() + "/" + RANKED_RUN_FILE);
            _run_ticket = t->id;
        }
    if (!_next_run_seed) return;
    const uint64_t seed = *_next_run_seed;
    _next_run_seed.reset();
    random().set_seed(seed);
    _put_road_in_phase();
    // What the lanes and the waves keep from run to run, as a fresh game has it.
    _lane_wait = 0;
    open_lanes.clear();
    last_wave_double = false;
    _skipped_waves = 0;
    _parked_waves = 0;
    const std::string path = std::exchange(_next_run_recording, {});
    if (path.empty()) return;
    eng::ReplayStart start;
    start.seed = seed;
    start.game_args = app_.options().game_args;
    start.files.emplace_back(std::string(Progress::FILE_NAME), progress->copy_for_replays());
    app_.begin_run_recording(path, std::move(start));
}

void Game::_end_ranked_run() {
    if (app_.recording_run()) app_.end_run_recording();
}

void Game::_submit_ranked_run(int score) {
    if (score <= 0) return;
    if (_run_ticket.empty()) {
        // Its best is kept in the settings file all the same.
        eng::log_line("BOARD corsa non classificata: nessun biglietto dal server prima della corsa");
        return;
    }
    _ranked_score = score; // sent by _tend_ranked_runs once the recording has its end
}

void Game::_tend_ranked_runs() {
    if (!board || !board->ranks_runs() || board->_busy) return;
    if (_ranked_score > 0 && !app_.recording_run()) {
        std::string recording;
        const std::string path = app_.user_data_dir() + "/" + RANKED_RUN_FILE;
        if (eng::read_whole_file(path, recording) == eng::ReadStatus::OK)
            board->submit(std::exchange(_ranked_score, 0), std::exchange(_run_ticket, {}), std::move(recording));
        else _ranked_score = 0;
        return;
    }
    // The next run's ticket, asked for between runs and again before the board would find it stale.
    const bool between_runs = state == State::MENU || state == State::OVER;
    if (between_runs && _ranked_score == 0 && !board->ticket_fresh() && board->now() - _ticket_asked_at >= 5) {
        _ticket_asked_at = board->now();
        board->ask_ticket();
    }
}

void Game::_put_road_in_phase() {
    // The road tiles decide when a new lane count reaches the rider, and the roadside's clocks
    // draw on the gameplay generator: both go back to where the first run of a launch finds them.
    const double th = tile_height();
    for (size_t i = 0; i < road_tiles.size(); ++i) road_tiles[i]->position.y = th / 2 - double(i) * th;
    for (size_t i = 0; i < strips.size(); ++i) strips[i].node->position.y = th / 2 - double(i % 2) * th;
    lamp_accumulator = 0;
    decor_accumulator = 0;
}

void Game::_give_verifier_hooks() {
    eng::App::RunHooks hooks;
    hooks.ready = [this] { return started_ && (state == State::MENU || state == State::OVER) && _first_road_ready(); };
    hooks.start = [this](uint64_t seed) {
        play_next_run_on(seed, {});
        _start_run();
    };
    hooks.over = [this] { return state == State::OVER; };
    hooks.score = [this] { return int64_t(current_score()); };
    hooks.distance = [this] { return distance; };
    app_.set_run_hooks(std::move(hooks));
}

} // namespace zelmor
