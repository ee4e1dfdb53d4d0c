// The client of the world board: claims a name (the server answers with the secret that proves
// it), submits run scores under it and reads the top rows, on the public board or the test one.
// One request at a time, never blocking a frame; outcomes arrive as the client's notifications.
// The secret goes only to the board server and the settings file: it is never printed or shown.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.hpp"
#include "engine/signal.hpp"
#include "engine/task.hpp"
#include "game/board/board_reply.hpp"

namespace eng {
class Device;
class HttpClient;
} // namespace eng

namespace zelmor {

class Leaderboard : public eng::Node {
public:
    using Row = BoardRow;
    static constexpr const char* GAME = "zelmor";
    static constexpr const char* TESTER = "ZZ";
    static constexpr double TIMEOUT = 8.0;
    static constexpr double READ_EVERY = 20.0;

    // Where the board is. A board the player names ($ZELMOR_BOARD_URL) is the only one: nothing,
    // the secret least of all, ever goes to another address. Without one, the build's primary and
    // fallback. A named address the client cannot use (not plain http://host[:port][/path]) leaves
    // no address at all, and `problem` says why.
    struct Addresses {
        std::array<std::string, 2> hosts; // an empty one is no address
        std::string problem;
    };
    static Addresses choose_addresses(const std::string& named);
    // choose_addresses with $ZELMOR_BOARD_URL.
    static Addresses default_addresses();
    static std::array<std::string, 2> default_hosts() { return default_addresses().hosts; }

    // The board for this installation: "realboard" picks the public one; a development build,
    // any switch of the game's own, or an emulator's model name picks the test board.
    static std::string env_key(const eng::Device& device);
    static std::string env_key(const std::vector<std::string>& args, bool development, const std::string& model);
    // "" on the public board, "Test" on the test board: part of the settings keys of name and secret.
    static std::string name_slot(const eng::Device& device);
    static bool is_tester(std::string_view name) { return name.starts_with(TESTER); }
    static std::string clean(std::string_view raw) { return clean_name(raw); }
    static bool is_valid(std::string_view name) { return is_valid_name(name); }

    explicit Leaderboard(eng::HttpClient& http);

    std::array<std::string, 2> hosts = default_hosts();
    std::string game_key = GAME;
    std::string player_name;
    std::string secret;
    int last_rank = 0;
    std::string last_error;
    // Whether the last request that was sent found the board: nothing yet before the first one
    // ends, so an empty list can say whether the board is empty or could not be reached.
    std::optional<bool> reached;
    std::vector<Row> rows;
    int _host = 0;
    // Where the held secret goes: the address that gave it (the primary for one from the settings
    // file). Requests that carry it are sent there alone, never retried at the other address.
    int _secret_host = 0;
    bool _busy = false;
    double _last_read = -999.0;

    bool has_name() const { return !player_name.empty() && !secret.empty(); }
    // Each runs in the background; see the notifications.
    void claim(const std::string& name, bool quiet = false);
    // On a ranked board the score goes with the run's ticket and recording (run_ticket and
    // recording empty: a plain score, as the test board takes).
    void submit(std::int64_t score, std::string run_ticket = {}, std::string recording = {});
    void fetch_top(int limit = 20, bool force = false);

    // Ranked runs: a ticket and the seed its run is played on, asked for before the run (a run
    // never waits for one). The board takes a ticket for a run that begins soon after it was given.
    struct RunTicket {
        std::string id;
        std::uint64_t seed = 0;
        double got_at = 0; // now() when it came
    };
    static constexpr double TICKET_FRESH = 90.0;
    std::optional<RunTicket> ticket;
    bool ticket_fresh() const { return ticket && now() - ticket->got_at < TICKET_FRESH; }
    // Whether scores on this board come with their run: the ranked one (the public board; a probe
    // may name another), for a name not a tester's, unless its server said it takes plain scores
    // (a private board that trusts them answers a ticket's request with "unranked").
    std::string ranked_key = GAME;
    bool server_unranked = false;
    bool ranks_runs() const {
        return game_key == ranked_key && !server_unranked && has_name() && !is_tester(player_name);
    }
    void ask_ticket();
    // The fresh ticket, handed over once; nothing when there is none.
    std::optional<RunTicket> take_ticket();

    enum class Claim { OK, INVALID, TAKEN, UNREACHABLE };
    // The same for callers that wait for the outcome (the developer check, the probes).
    eng::Co<Claim> claiming(std::string name, bool quiet);
    eng::Co<bool> submitting(std::int64_t score, std::string run_ticket = {}, std::string recording = {});
    eng::Co<bool> asking_ticket();
    // What the board said of the last ranked run it would not rank ("" when it ranked it).
    std::string last_refusal;
    eng::Co<bool> fetching_top(int limit, bool force);

    // A non-quiet claim ended (ok, the name or the message), or a submit found the name gone.
    eng::Signal<bool, const std::string&> name_result;
    eng::Signal<const std::vector<Row>&> top_result;
    eng::Signal<int, const std::vector<Row>&> score_result;
    // A submit re-claimed the lost name under a new secret, which its holder must now store.
    eng::Signal<> secret_renewed;

    void process(double delta) override { clock_ += delta; }
    // Seconds of game time since the client was made.
    double now() const { return clock_; }

    // One request, tried at both addresses from _host on (one carrying the secret only at
    // _secret_host): the reply object, or nothing.
    eng::Co<std::optional<nlohmann::json>> _request(std::string path, std::string method, std::string body,
                                                    bool carries_secret = false);

private:
    void _start(eng::Task task);
    // After the board answered "unnamed": the name claimed again quietly, OK when it is the
    // player's again under a renewed secret (secret_renewed); else name and secret as they were, and
    // on TAKEN name_result tells the player that someone else holds it.
    eng::Co<Claim> _taking_name_back();
    // The secret of a name the board said is someone else's, when a ticket was asked for it.
    std::string _told_lost;
    std::string _score_body(std::int64_t score, const std::string& run_ticket, const std::string& recording) const;

    eng::HttpClient& http_;
    double clock_ = 0;
};

} // namespace zelmor
