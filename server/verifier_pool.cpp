/*
 * Replays recordings in child processes and turns each child's exit status and first output line
 * into a Verdict. Callers that may block use verify, which waits for one of the pool's places and
 * then lets _run fork, feed, time and reap a child. Callers that may not block use verify_then,
 * which queues a job for threads that call verify themselves. The two ways in keep separate counts
 * under separate mutexes, jobs_mutex_ for queued jobs and mutex_ for replays, and neither mutex is
 * held during a replay or a callback.
 */
#include "verifier_pool.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "access_log.hpp"
#include "engine/paths.hpp"
#include "verify_options.hpp"

namespace board {

namespace {

// Output beyond this is still read but dropped, so a talkative child does not block on a full
// pipe. The test comes before a chunk of up to 1024 bytes is added, so at most 5119 bytes are
// kept.
constexpr size_t MAX_VERDICT_BYTES = 4096;
constexpr rlim_t MAX_FILE_BYTES = 16u << 20; // the run's settings and whatever the game saves
constexpr rlim_t MAX_DESCRIPTORS = 64;

// In the child, before exec: nothing here may allocate or take a lock.
[[noreturn]] void become_verifier(const VerifierLimits& l, const char* scratch, int out, bool isolate,
                                  char* const argv[], char* const envp[]) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);                   // a board or worker that dies takes its verifiers along
    if (isolate) ::unshare(CLONE_NEWUSER | CLONE_NEWNET); // no network: a namespace with no interface up
    // The recording is passed as the bare name run.zrp, so the child must stand in the scratch
    // directory to find it. Exit codes 125 here and 126 after a failed exec match no verdict and
    // come out as FAILED.
    if (::chdir(scratch) != 0) ::_exit(125);
    ::dup2(out, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // Drops what was inherited from the board, the pipe's original descriptor included. The copy
    // on standard output stays, and dup2 leaves it without the close-on-exec flag, so it survives
    // the exec.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    auto limit = [](int what, rlim_t soft, rlim_t hard) {
        rlimit r{soft, hard};
        ::setrlimit(what, &r);
    };
    // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL: with 60 the child is
    // killed at 61 s of CPU time even if it handles the first signal.
    limit(RLIMIT_CPU, rlim_t(l.cpu_seconds), rlim_t(l.cpu_seconds) + 1);
    // Megabytes become bytes by the shift: 1024 gives 1073741824. Zero or less sets no limit.
    if (l.memory_mb > 0) limit(RLIMIT_AS, rlim_t(l.memory_mb) << 20, rlim_t(l.memory_mb) << 20);
    limit(RLIMIT_FSIZE, MAX_FILE_BYTES, MAX_FILE_BYTES);
    limit(RLIMIT_NOFILE, MAX_DESCRIPTORS, MAX_DESCRIPTORS);
    limit(RLIMIT_CORE, 0, 0);
    ::execve(argv[0], argv, envp);
    ::_exit(126);
}

// Whether an unprivileged process may enter a user and network namespace of its own here.
bool namespaces_allowed() {
    // Tried in a child because unshare acts on the calling process, and the board must keep its
    // own network.
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Verdict failed(std::string why) { return {.kind = Verdict::Kind::FAILED, .why = std::move(why)}; }

// The verifier's one line: "verified score=N ...", "refused: why" or "damaged: why".
Verdict read_verdict(const std::string& out, int status) {
    const std::string line = out.substr(0, out.find('\n'));
    // A signal outweighs anything printed: a child that wrote a verdict and then crashed still
    // counts as failed.
    if (WIFSIGNALED(status))
        return failed(std::string("the verifier was killed by signal ") + std::to_string(WTERMSIG(status)));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0 && line.rfind("verified score=", 0) == 0) {
        const char* digits = line.c_str() + std::strlen("verified score=");
        char* end = nullptr;
        errno = 0;
        const long long score = std::strtoll(digits, &end, 10);
        // The number must be followed by a space, so a line cut off within the digits is not taken
        // for a smaller score. "verified score=1200 x" gives 1200; "verified score=12" at the end
        // of the line, a negative number or one too large for long long falls through to FAILED.
        if (errno == 0 && end != digits && *end == ' ' && score >= 0)
            return {.kind = Verdict::Kind::VERIFIED, .score = score};
    }
    // Exit code and prefix must agree; either alone is no verdict. The prefix "refused: " is 9
    // characters long, hence substr(9).
    if (code == 3 && line.rfind("refused: ", 0) == 0) return {.kind = Verdict::Kind::REFUSED, .why = line.substr(9)};
    if (code == 1 && line.rfind("damaged: ", 0) == 0)
        return {.kind = Verdict::Kind::REFUSED, .why = "damaged: " + line.substr(9)};
    return failed("the verifier ended with status " + std::to_string(code) + " and no verdict");
}

} // namespace

// Looks at the queued jobs and then at the subclass's own count, one lock after the other. The
// answer may be out of date on return, so verify and verify_then check again for themselves.
bool Verifiers::full() {
    {
        std::lock_guard lock(jobs_mutex_);
        if (taken_ >= _taken_at_most()) return true;
    }
    return _full();
}

void Verifiers::verify_then(std::string recording, std::function<void(Verdict)> done) {
    {
        std::lock_guard lock(jobs_mutex_);
        if (!stopping_ && taken_ < _taken_at_most()) {
            // taken_ counts this job before the thread test below, so a thread is added only when
            // there are more jobs than threads. With one thread, a second job during the first
            // makes 2 > 1 and starts another; after the first has been counted off, 1 > 1 is false
            // and the thread is reused.
            ++taken_;
            jobs_.push_back({std::move(recording), std::move(done)});
            // Threads are started as the runs come, up to as many as replay at once.
            if (threads_.size() < size_t(std::max(1, _at_once())) && size_t(taken_) > threads_.size())
                threads_.emplace_back([this] { _thread(); });
            jobs_cv_.notify_one();
            return;
        }
    }
    // Called with the lock released, so done may itself call full() or verify_then() without
    // deadlock.
    done({.kind = Verdict::Kind::BUSY});
}

void Verifiers::_thread() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobs_mutex_);
            jobs_cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Waking with no job means stopping_ is set, and the thread ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Verdict v;
        // An exception leaving a thread's function would end the whole process, so a throwing
        // verify becomes a FAILED verdict for this run.
        try {
            v = verify(job.recording);
        } catch (const std::exception& e) {
            v = failed(std::string("the verifiers could not be reached: ") + e.what());
        }
        {
            std::lock_guard lock(jobs_mutex_);
            // The place is given back before done runs, so a caller that reacts to the verdict by
            // sending another run finds it free.
            --taken_;
        }
        // Runs outside the try block, so done must not throw.
        job.done(std::move(v));
    }
}

void Verifiers::_stop_threads() {
    std::deque<Job> left;
    {
        std::lock_guard lock(jobs_mutex_);
        stopping_ = true;
        // Taking the queue under the lock leaves the threads nothing new to start. With 5 taken
        // and 3 of them still queued, taken_ drops to 2 and the running threads count off the
        // rest.
        left.swap(jobs_);
        taken_ -= int(left.size());
    }
    jobs_cv_.notify_all();
    for (Job& j : left) j.done(failed("the board stopped before the run was replayed"));
    // Waits for replays under way, which can last up to their timeout. verify_then starts no
    // thread once stopping_ is set, so threads_ can be walked without the lock.
    for (auto& t : threads_) t.join();
    threads_.clear();
}

VerifierPool::VerifierPool(VerifierLimits limits) : limits_(std::move(limits)) {
    // With a pool of 0 the wait in verify would never end. A queue of 0 is allowed: a run is then
    // taken only if there is a place for it.
    limits_.pool = std::max(1, limits_.pool);
    limits_.queue = std::max(0, limits_.queue);
    isolated_ = namespaces_allowed();
}

// The threads call the virtual verify and use this class's mutex and counters, so they must be
// joined here; by the time the base destructor runs, those are gone.
VerifierPool::~VerifierPool() { _stop_threads(); }

bool VerifierPool::_full() {
    std::lock_guard lock(mutex_);
    return running_ + waiting_ >= limits_.pool + limits_.queue;
}

Verdict VerifierPool::verify(const std::string& recording) {
    {
        std::unique_lock lock(mutex_);
        // With a pool of 2 and a queue of 4, the seventh caller at once is turned away without
        // waiting.
        if (running_ + waiting_ >= limits_.pool + limits_.queue) return {.kind = Verdict::Kind::BUSY};
        ++waiting_;
        turn_.wait(lock, [this] { return running_ < limits_.pool; });
        --waiting_;
        ++running_;
    }
    // Runs without the lock; otherwise replays would go one at a time.
    Verdict v = _run(recording);
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    // One place came free, so waking one waiter is enough.
    turn_.notify_one();
    return v;
}

Verdict VerifierPool::_run(const std::string& recording) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // mkdtemp writes the chosen name over the X's in place, so the string must be writable, and it
    // is copied only afterwards.
    std::string pattern = (fs::temp_directory_path(ec) / "zelmor-board-verify-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return failed("no scratch directory for a verifier");
    const std::string scratch = pattern;
    // Removes the scratch directory on every way out of this method, early failures included.
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(dir, e);
        }
    } cleanup{scratch};
    {
        const std::string file = scratch + "/run.zrp";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return failed("the run could not be put in the scratch directory");
        size_t done = 0;
        // write may take only part of the data or be interrupted by a signal, so it goes on from
        // done; the comparison after the loop catches a real failure.
        while (done < recording.size()) {
            const ssize_t n = ::write(fd, recording.data() + done, recording.size() - done);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) done += size_t(n);
        }
        ::close(fd);
        if (done != recording.size()) return failed("the run could not be put in the scratch directory");
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> env_text = {"HOME=" + scratch, "XDG_DATA_HOME=" + scratch, "TMPDIR=" + scratch,
                                         "LANG=C",          "SDL_AUDIODRIVER=dummy",    "SDL_VIDEODRIVER=dummy"};
    // These pointers lead into env_text, which must not change or go away before the fork. The
    // list replaces the board's environment entirely.
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = limits_.program, flag = "--verify", file = "run.zrp";
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    int pipe_fds[2];
    // Children forked by other threads may inherit the write end too. Close-on-exec makes them
    // drop it at exec at the latest; a copy kept open would hold back the end-of-file that the
    // read loop waits for.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return failed("no pipe for a verifier");
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return failed("a verifier could not be started");
    }
    if (pid == 0) become_verifier(limits_, scratch.c_str(), pipe_fds[1], isolated_, argv, envp.data());
    ::close(pipe_fds[1]);
    ::setpgid(pid, pid); // as the child does, whichever runs first
    using clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline fixed when the system time is changed. Reading and
    // waiting for the exit share this one deadline.
    const auto deadline = clock::now() + std::chrono::seconds(limits_.timeout_seconds);
    std::string out;
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        // Waits at most a second at a time, which also keeps the value within an int; the loop
        // then works out the time left again.
        const int ready = ::poll(&p, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char chunk[1024];
        const ssize_t n = ::read(pipe_fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the verifier closed its output: it has ended
        if (out.size() < MAX_VERDICT_BYTES) out.append(chunk, size_t(n));
    }
    ::close(pipe_fds[0]);
    // A negative pid reaches the whole process group, so anything the verifier started dies with
    // it.
    if (timed_out) ::kill(-pid, SIGKILL);
    int status = 0;
    // A verifier that closed its output and lingers is given until the deadline, then killed.
    for (;;) {
        // After a kill the wait may block, since the child is about to end. Before that it only
        // polls, every 5 ms, so the deadline can still be enforced.
        const pid_t r = ::waitpid(pid, &status, timed_out ? 0 : WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return failed("the verifier could not be waited for");
        if (r == 0) {
            if (clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);
                timed_out = true;
            } else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A timeout outweighs any output, even a complete verdict line.
    if (timed_out) return failed("the verifier took longer than " + std::to_string(limits_.timeout_seconds) + " s");
    return read_verdict(out, status);
}

std::string default_verifier() {
    // Beside zelmor-board in a build directory or a private prefix; installed, the game is in
    // games/ beside bin/, where Debian puts games.
    const std::string& exe = eng::executable_dir();
    for (const char* name : {"zelmor", "../games/zelmor"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(exe + name, ec)) return exe + name;
    }
    // Returned though nothing was found, so that open_verifiers has a path to name in its message.
    return exe + "zelmor";
}

VerifierLimits verifier_limits(const VerifyOptions& o) {
    VerifierLimits l;
    l.program = o.verifier.empty() ? default_verifier() : o.verifier;
    // hardware_concurrency may return 0 when the count is unknown; one core is then assumed.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    l.pool = o.verifiers > 0 ? o.verifiers : cores;
    // Zero or less picks the default, four waiting for each one running: 8 verifiers get a queue
    // of 32.
    l.queue = o.queue > 0 ? o.queue : 4 * l.pool;
    l.cpu_seconds = o.cpu_seconds;
    l.memory_mb = o.memory_mb;
    l.timeout_seconds = o.timeout_seconds;
    return l;
}

std::unique_ptr<VerifierPool> open_verifiers(const VerifyOptions& o, std::string& why) {
    const VerifierLimits l = verifier_limits(o);
    // Checked once at start, so a missing program is reported then and not as a failure of each
    // run.
    if (::access(l.program.c_str(), X_OK) != 0) {
        why = "no verifier program at " + l.program + " (give --verifier, or --trust-scores for a private board)";
        return nullptr;
    }
    auto pool = std::make_unique<VerifierPool>(l);
    log_note("verifiers: %d at once, %d waiting at most, %s", l.pool, l.queue,
             pool->isolated_network() ? "each in a network namespace of its own"
                                      : "no network namespace allowed here (the verifier itself opens no socket)");
    return pool;
}

} // namespace board
