/*
 * Carries runs from a board to verifier workers over a Redis stream and brings each verdict back.
 * The board's side adds a run under a fresh id, then blocks on a list named after that id. The
 * worker's side runs one thread per verifier process, each with its own Redis link, taking a run,
 * replaying it in the shared pool, pushing the verdict and only then removing the run. Both sides
 * create the consumer group, so either may start first.
 */
#include "verify_queue.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "access_log.hpp"
#include "board_options.hpp"
#include "board_store.hpp"
#include "redis_link.hpp"
#include "secret.hpp"

namespace board {

namespace {

const std::string STREAM = "zb:verify:runs", GROUP = "verifiers";
std::string verdict_key(const std::string& id) { return "zb:verify:verdict:" + id; }

// A verdict as it travels: "VERIFIED score", "REFUSED why", "FAILED why".
std::string encode(const Verdict& v) {
    // BUSY has no form of its own here: it would travel as FAILED.
    switch (v.kind) {
    case Verdict::Kind::VERIFIED: return "VERIFIED " + std::to_string(v.score);
    case Verdict::Kind::REFUSED: return "REFUSED " + v.why;
    default: return "FAILED " + v.why;
    }
}

// Text that fits no known form becomes FAILED with the whole text as its reason. "VERIFIED 4200"
// gives 4200, while "VERIFIED 42x" fails the check that the number reaches the end and lands there
// too.
Verdict decode(const std::string& text) {
    if (text.rfind("VERIFIED ", 0) == 0) {
        char* end = nullptr;
        const long long score = std::strtoll(text.c_str() + 9, &end, 10);
        if (end && *end == '\0' && end != text.c_str() + 9) return {.kind = Verdict::Kind::VERIFIED, .score = score};
    }
    if (text.rfind("REFUSED ", 0) == 0) return {.kind = Verdict::Kind::REFUSED, .why = text.substr(8)};
    return {.kind = Verdict::Kind::FAILED, .why = text.rfind("FAILED ", 0) == 0 ? text.substr(7) : text};
}

class VerifyQueue final : public Verifiers {
public:
    // With the default limit of 120 s the wait is 2 * 120 + 30 = 270 s. A run whose first worker
    // died can be claimed after 130 s, and a second replay of 120 s then ends at about 250 s.
    VerifyQueue(RedisAddress address, const VerifyOptions& o)
        : address_(std::move(address)), queue_(o.queue > 0 ? o.queue : 1000),
          // The answer may take the worker's own limit twice over (a worker that died, then another).
          wait_seconds_(2 * o.timeout_seconds + 30) {
        RedisLink link(address_);
        _group(link);
    }

    // Stopped here rather than later, while this class's members and overrides still exist for the
    // threads to use.
    ~VerifyQueue() override { _stop_threads(); }

    // The stream's length includes runs being replayed, since a worker deletes an entry only after
    // answering. The leading "0" makes an empty reply count as 0 and leaves a number such as "57"
    // unchanged.
    bool _full() override {
        try {
            RedisLink link(address_);
            return std::stoll("0" + link.text({"XLEN", STREAM})) >= queue_;
        } catch (const StoreError&) {
            return false; // verify() says what is wrong
        }
    }

    Verdict verify(const std::string& recording) override {
        const std::string id = new_secret();
        RedisLink link(address_, wait_seconds_ + 5);
        if (std::stoll("0" + link.text({"XLEN", STREAM})) >= queue_) return {.kind = Verdict::Kind::BUSY};
        link.command({"XADD", STREAM, "*", "id", id, "run", recording});
        // The verdict is a list element, so one pushed before this wait begins is not lost. The
        // reply is the key and the value, or nil once the time is up; the run then stays on the
        // stream for a worker to finish.
        RedisLink::Reply r = link.command({"BLPOP", verdict_key(id), std::to_string(wait_seconds_)});
        if (r->type != REDIS_REPLY_ARRAY || r->elements != 2)
            return {.kind = Verdict::Kind::FAILED, .why = "no verifier worker answered in time"};
        link.command({"DEL", verdict_key(id)}); // a second worker's answer, should one come
        return decode(std::string(r->element[1]->str, r->element[1]->len));
    }

    // A thread here only waits for a worker's answer: many may wait at once.
    int _at_once() override { return int(std::min<long long>(queue_, 128)); }
    int _taken_at_most() override { return int(std::min<long long>(queue_, 1 << 20)); }

    // Starting the group at "0" hands out runs added before it existed, and MKSTREAM makes the
    // stream if there is none. BUSYGROUP means the group is already there, which counts as
    // success; other errors go to the caller.
    static void _group(RedisLink& link) {
        try {
            link.command({"XGROUP", "CREATE", STREAM, GROUP, "0", "MKSTREAM"});
        } catch (const StoreError& e) {
            if (std::string(e.what()).find("BUSYGROUP") == std::string::npos) throw;
        }
    }

private:
    RedisAddress address_;
    long long queue_;
    int wait_seconds_;
};

std::atomic<bool> stopping{false};
extern "C" void on_stop(int) { stopping = true; }

// entry is the stream's own id, needed to acknowledge and delete; id is the board's, and names the
// list that takes the verdict.
struct Job {
    std::string entry, id, run;
};

// The first entry of an XREADGROUP or XAUTOCLAIM reply's entry list, if any.
std::optional<Job> job_of(const redisReply* entries) {
    if (!entries || entries->type != REDIS_REPLY_ARRAY || entries->elements == 0) return std::nullopt;
    const redisReply* e = entries->element[0];
    if (e->type != REDIS_REPLY_ARRAY || e->elements != 2 || e->element[1]->type != REDIS_REPLY_ARRAY)
        return std::nullopt;
    Job j;
    j.entry.assign(e->element[0]->str, e->element[0]->len);
    const redisReply* fields = e->element[1];
    // Names and values alternate in one flat array, hence the step of two. Unknown names are
    // skipped, and a missing field leaves its string empty.
    for (size_t i = 0; i + 1 < fields->elements; i += 2) {
        const std::string key(fields->element[i]->str, fields->element[i]->len);
        std::string value(fields->element[i + 1]->str, fields->element[i + 1]->len);
        if (key == "id") j.id = std::move(value);
        else if (key == "run") j.run = std::move(value);
    }
    return j;
}

} // namespace

std::unique_ptr<Verifiers> open_verify_queue(const BoardOptions& options) {
    return std::make_unique<VerifyQueue>(redis_address_with_password(options), options.verify);
}

int run_verify_worker(const BoardOptions& options) {
    std::string why;
    std::unique_ptr<VerifierPool> pool = open_verifiers(options.verify, why);
    if (!pool) {
        std::fprintf(stderr, "zelmor-board: cannot verify runs: %s\n", why.c_str());
        return 1;
    }
    const RedisAddress address = redis_address_with_password(options);
    // One thread per process of the pool.
    const int threads = pool->limits().pool;
    // A run is another worker's until it has been idle longer than a verification may take.
    const std::string claim_after = std::to_string((pool->limits().timeout_seconds + 10) * 1000);
    // The array's remaining bytes are zero and the call may not touch the last one, so a truncated
    // name still ends properly.
    char host[256] = "worker";
    ::gethostname(host, sizeof host - 1);
    std::signal(SIGTERM, on_stop);
    std::signal(SIGINT, on_stop);
    try {
        RedisLink link(address);
        VerifyQueue::_group(link);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zelmor-board: cannot reach the verification queue: %s\n", e.what());
        return 1;
    }
    std::printf("verifying runs from %s with %d verifiers\n", STREAM.c_str(), threads);
    std::fflush(stdout);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Host, process and thread number keep the consumer names apart, so the group records
            // which thread holds each pending run.
            const std::string me = std::string(host) + "-" + std::to_string(::getpid()) + "-" + std::to_string(t);
            std::unique_ptr<RedisLink> link;
            // The flag is read between runs: a replay under way is finished and answered first,
            // and an idle thread notices within about a second, when its blocking read returns.
            while (!stopping) {
                try {
                    if (!link) link = std::make_unique<RedisLink>(address, 5);
                    // A run left by a worker that died comes first; then new ones.
                    RedisLink::Reply claimed =
                        link->command({"XAUTOCLAIM", STREAM, GROUP, me, claim_after, "0-0", "COUNT", "1"});
                    std::optional<Job> job;
                    // Element 0 of the reply is the cursor for a further scan, element 1 the
                    // claimed entries.
                    if (claimed->type == REDIS_REPLY_ARRAY && claimed->elements >= 2) job = job_of(claimed->element[1]);
                    if (!job) {
                        RedisLink::Reply read = link->command(
                            {"XREADGROUP", "GROUP", GROUP, me, "COUNT", "1", "BLOCK", "1000", "STREAMS", STREAM, ">"});
                        if (read->type == REDIS_REPLY_ARRAY && read->elements == 1 &&
                            read->element[0]->type == REDIS_REPLY_ARRAY && read->element[0]->elements == 2)
                            job = job_of(read->element[0]->element[1]);
                    }
                    if (!job) continue;
                    // An empty run is answered and removed like the others; left pending, it would
                    // be claimed over and over.
                    const Verdict v = job->run.empty() ? Verdict{.kind = Verdict::Kind::FAILED, .why = "an empty run"}
                                                       : pool->verify(job->run);
                    if (v.kind == Verdict::Kind::FAILED) log_note("verifier: %s", v.why.c_str());
                    if (!job->id.empty()) {
                        // The answer goes out before the run is acknowledged. Should the link
                        // break in between, the run is still pending and gets replayed again; in
                        // the other order its verdict could be lost.
                        link->command({"RPUSH", verdict_key(job->id), encode(v)});
                        // Clears away a verdict whose board has stopped waiting.
                        link->command({"EXPIRE", verdict_key(job->id), "600"});
                    }
                    link->command({"XACK", STREAM, GROUP, job->entry});
                    // Acknowledging only ends the pending state; deleting is what shortens the
                    // stream, whose length the board checks against its limit.
                    link->command({"XDEL", STREAM, job->entry});
                } catch (const StoreError& e) {
                    log_note("verification queue: %s", e.what());
                    // The next turn opens a new link. A run in hand stays unacknowledged, so it
                    // can be claimed again later.
                    link.reset();
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                }
            }
        });
    // The threads use this function's locals by reference, so it must not return before they end.
    for (auto& w : workers) w.join();
    log_note("stopped");
    return 0;
}

} // namespace board
