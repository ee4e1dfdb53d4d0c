// Board server probe: a name the board does not know is taken back under a new secret and its
// score counts (A); a name someone else holds is not (B).
//   recovercheck [BASE_URL]      (default: the game's primary address)
#include <cstdio>

#include "game/board/board_probe.hpp"

using zelmor::BoardProbe;
using zelmor::Leaderboard;

int main(int argc, char** argv) {
    BoardProbe probe(argc, argv, "zelmor-probe4");

    Leaderboard* mine = probe.client();
    mine->player_name = "MAINATO2";
    mine->secret = "7e1f0a52-3c4d-4b6e-9f80-1a2b3c4d5e6f";
    const std::string dummy = mine->secret;
    probe.finish(mine->submitting(1234));
    std::printf("A) nome=%s rank=%d segreto nuovo=%s\n", mine->player_name.c_str(), mine->last_rank,
                BoardProbe::yes_no(mine->secret != dummy));

    Leaderboard* other = probe.client();
    probe.finish(other->claiming("ALTRUI2", true));
    probe.finish(other->submitting(50));
    std::string warned;
    mine->name_result.connect([&warned](bool ok, const std::string& reason) {
        if (!ok) warned = reason;
    });
    mine->player_name = "ALTRUI2";
    mine->secret = "0c9b8a79-6857-4463-b241-302f1e0d0c0b";
    probe.finish(mine->submitting(9999));
    std::printf("B) avvisato: %s\n", warned.c_str());
    std::printf("B) nome tenuto=%s\n", mine->player_name.c_str());
    probe.finish(other->fetching_top(10, true));
    std::printf("classifica:");
    for (const auto& row : other->rows) std::printf(" %s %lld", row.name.c_str(), static_cast<long long>(row.score));
    std::printf("\n");
    return 0;
}
