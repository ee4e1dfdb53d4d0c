// The processes that replay ranked runs: the game itself (`zelmor --verify FILE`), one child per
// run, each in an empty scratch directory with a cleared environment, limits on its CPU time,
// memory, files and descriptors, a wall-clock kill, and no network where the kernel gives it a
// namespace of its own. A verifier that crashes or hangs costs its own run only. At most `pool`
// run at once and `queue` more wait; beyond that the caller is told the board is busy.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace board {

struct VerifierLimits {
    std::string program;
    int pool = 1, queue = 4;
    int cpu_seconds = 60, memory_mb = 1024, timeout_seconds = 120;
};

struct Verdict {
    enum class Kind {
        VERIFIED, // the replay agrees with its recording to a game over: `score` is what it scored
        REFUSED,  // the replay says why in `why`
        FAILED,   // the verifier crashed, hung, or said nothing readable (`why` says which)
        BUSY,     // every verifier is taken and the queue is full
    } kind = Kind::FAILED;
    int64_t score = 0;
    std::string why;
};

// Whatever replays runs for the board: the pool of this machine, or the Redis stream that workers on
// any machine take runs from (verify_queue.hpp).
class Verifiers {
public:
    virtual ~Verifiers() = default;
    // Replays one run's recording; blocks while it waits its turn and while it plays.
    virtual Verdict verify(const std::string& recording) = 0;
    // Every verifier taken and the queue full: a verify() or verify_then() now would be turned away.
    bool full();
    // Replays one run on a thread of the verifiers' own and calls `done` there with its verdict (at
    // once, on the caller's thread, when the board is busy). The caller never waits.
    void verify_then(std::string recording, std::function<void(Verdict)> done);

protected:
    virtual bool _full() = 0;
    // How many verify_then() runs are replayed (or waited for) at once, and how many in all may be
    // taken before the board is busy.
    virtual int _at_once() = 0;
    virtual int _taken_at_most() = 0;
    // The runs still waiting are answered as failed, those under way are finished. Called by the
    // most derived destructor, while verify() can still be called.
    void _stop_threads();

private:
    void _thread();

    struct Job {
        std::string recording;
        std::function<void(Verdict)> done;
    };
    std::mutex jobs_mutex_;
    std::condition_variable jobs_cv_;
    std::deque<Job> jobs_;
    int taken_ = 0; // waiting in jobs_ or being replayed
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

class VerifierPool final : public Verifiers {
public:
    explicit VerifierPool(VerifierLimits limits);
    ~VerifierPool() override;
    Verdict verify(const std::string& recording) override;
    const VerifierLimits& limits() const { return limits_; }
    // Whether a verifier gets a network namespace of its own on this machine (tried at start).
    bool isolated_network() const { return isolated_; }

private:
    bool _full() override;
    int _at_once() override { return limits_.pool; }
    int _taken_at_most() override { return limits_.pool + limits_.queue; }
    Verdict _run(const std::string& recording);

    VerifierLimits limits_;
    bool isolated_ = false;
    std::mutex mutex_;
    std::condition_variable turn_;
    int running_ = 0, waiting_ = 0;
};

struct VerifyOptions;
// The pool the options ask for, its program checked and the machine's isolation said in the log;
// nothing (with `why`) when the program cannot be run.
std::unique_ptr<VerifierPool> open_verifiers(const VerifyOptions& options, std::string& why);
// The pool's limits as the options give them (the program not checked).
// The game that replays runs when none is named: zelmor beside zelmor-board, else in games/ beside
// bin/ (where Debian puts games).
std::string default_verifier();
VerifierLimits verifier_limits(const VerifyOptions& options);

} // namespace board
