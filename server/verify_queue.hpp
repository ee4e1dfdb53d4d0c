// Verification across machines: with the Redis store, a run to replay goes onto the Redis stream
// zb:verify:runs, and any number of workers (`zelmor-board --verify-worker --store redis://...`,
// on any machine) take runs from it through the consumer group "verifiers", each replaying them
// with a pool of its own. A worker answers on the run's own list (zb:verify:verdict:ID), which
// the board waiting for it pops, then acknowledges and deletes the run. A run whose worker died
// stays pending in the group and is claimed by another worker once it has been idle longer than
// a verification may take; should both answer, the board reads one answer, and ranks once.
#pragma once

#include <memory>
#include <string>

#include "verifier_pool.hpp"

namespace board {

struct BoardOptions;

// The board's side: verify() puts the run on the stream and waits for its answer.
std::unique_ptr<Verifiers> open_verify_queue(const BoardOptions& options);
// The worker's loop, until SIGTERM or SIGINT; its exit status.
int run_verify_worker(const BoardOptions& options);

} // namespace board
