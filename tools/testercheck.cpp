// Board server probe: a tester's name (beginning with ZZ) is ranked but never listed.
//   testercheck [BASE_URL]       (default: the game's primary address)
#include <cstdio>

#include "game/board/board_probe.hpp"

using zelmor::BoardProbe;
using zelmor::Leaderboard;

int main(int argc, char** argv) {
    BoardProbe probe(argc, argv, "zelmor-probe2");
    Leaderboard* tester = probe.client();
    probe.finish(tester->claiming("ZZDALGIOCO", true));
    std::printf("nome=%s collaudatore=%s\n", tester->player_name.c_str(),
                BoardProbe::yes_no(Leaderboard::is_tester(tester->player_name)));
    probe.finish(tester->submitting(777777));
    std::printf("inviato, rank=%d\n", tester->last_rank);
    probe.finish(tester->fetching_top(10, true));
    bool absent = true;
    std::printf("board pubblico:");
    for (const auto& row : tester->rows) {
        std::printf(" %s", row.name.c_str());
        absent = absent && row.name != tester->player_name;
    }
    std::printf("\ninvisibile=%s\n", BoardProbe::yes_no(absent));
    return 0;
}
