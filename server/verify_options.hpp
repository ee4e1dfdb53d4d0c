// The options of ranked runs: whether the board checks scores at all, and the verifier processes
// it runs (their program, how many, how long a queue, the limits of each).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace board {

struct VerifyOptions {
    bool trust_scores = false;                    // a private board: plain scores everywhere, no run is replayed
    bool worker = false;                          // --verify-worker: replay the Redis stream's runs, serve nothing
    std::set<std::string> ranked_games{"zelmor"}; // boards whose scores must come with their run
    bool ranked_named = false;                    // --ranked-game given
    std::string verifier;                         // the game's program; empty: zelmor beside this one
    int verifiers = 0;                            // processes at once; 0: one per core
    int queue = 0;                                // runs waiting beyond those; 0: four per verifier
    int cpu_seconds = 60;                         // of each verification
    int memory_mb = 1024;                         // address space of each; 0: unlimited
    int timeout_seconds = 120;                    // wall clock of each
    // How long before its run a ticket may be taken: a run whose game time falls short of the
    // time between its ticket and its score by more than this was played in slow motion.
    int ticket_lead_seconds = 120;
};

// One option of argv at i (advancing i past its value): true when it is one of these, with
// `error` set when its value is bad.
bool parse_verify_option(const std::vector<std::string>& args, size_t& i, VerifyOptions& o, std::string& error);
std::string verify_usage();

} // namespace board
