// zelmor-board: the world board server. Parses the command line, opens the store, serves HTTP until
// SIGTERM or SIGINT, then answers what is in flight, closes the store and exits 0.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "access_log.hpp"
#include "board_api.hpp"
#include "board_http_server.hpp"
#include "board_options.hpp"
#include "board_store.hpp"
#include "ranked_runs.hpp"
#include "rate_limiter.hpp"
#include "redis_store.hpp"
#include "request_validation.hpp"
#include "run_tickets.hpp"
#include "static_files.hpp"
#include "verifier_pool.hpp"
#include "verify_queue.hpp"

namespace {

// Connections need descriptors: take what the system allows, and cap connections below it.
size_t connection_cap() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 256;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &r);
        ::getrlimit(RLIMIT_NOFILE, &r);
    }
    rlim_t spare = r.rlim_cur > 512 ? r.rlim_cur - 256 : r.rlim_cur / 2;
    return std::min<size_t>(2048, size_t(spare));
}

std::string shown(const std::string& host, int port) {
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The library says only that binding failed: an address that does not resolve is told by the
// resolver, anything else by the system call's error.
std::string why_not_listening(const std::string& host, int error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found) ::freeaddrinfo(found);
    if (rc != 0) return std::string("\"") + host + "\" is not an address of this machine (" + gai_strerror(rc) + ")";
    return error ? std::strerror(error) : "the address cannot be bound";
}

// The operator's --remove: straight on the store, beside any servers that use it, no HTTP at all.
int remove_from_board(const board::BoardOptions& opt) {
    using namespace board;
    // A board file that is not there is a mistyped --db, not an empty board to make.
    const std::string db = opt.db.empty() ? default_db_path() : opt.db;
    struct stat st {};
    if (!opt.redis && ::stat(db.c_str(), &st) != 0) {
        std::fprintf(stderr, "zelmor-board: there is no board file %s: %s\n", db.c_str(), std::strerror(errno));
        return 1;
    }
    std::optional<Removed> removed;
    try {
        std::unique_ptr<BoardStore> store = open_store(opt, 1);
        removed = store->remove(opt.remove_game, opt.remove);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zelmor-board: %s\n", e.what());
        return 1;
    }
    if (!removed) {
        std::fprintf(stderr, "zelmor-board: nobody holds %s on %s; nothing removed\n", opt.remove.c_str(),
                     opt.remove_game.c_str());
        return 1;
    }
    std::string best = removed->best ? "best run " + std::to_string(*removed->best) : "no run";
    std::printf("removed %s%s from %s (%s); the name is free\n", opt.remove.c_str(),
                removed->tester ? " (a tester)" : "", opt.remove_game.c_str(), best.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace board;
    auto parsed = parse_board_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zelmor-board: %s\n%s", parsed.error.c_str(), board_usage().c_str());
        return 2;
    }
    const BoardOptions& opt = parsed.options;
    if (opt.help) {
        std::fputs(board_usage().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("zelmor-board %s\n", ZELMOR_VERSION);
        return 0;
    }

    if (opt.verify.worker) return run_verify_worker(opt);
    if (!opt.remove.empty()) return remove_from_board(opt);

    // Signals are taken by one thread with sigwait; every other thread (the library's too) has them
    // blocked, so no system call anywhere is cut short by one.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int threads = opt.threads > 0 ? opt.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    AccessLog log;
    BoardHttpServer::Limits limits;
    limits.threads = threads;
    limits.max_connections = connection_cap();
    limits.max_per_address = std::max<size_t>(1, limits.max_connections / 8);
    limits.max_body = MAX_BODY;
    if (!opt.verify.trust_scores) limits.max_body_by_path.emplace("/score", MAX_RANKED_BODY);
    BoardHttpServer server(limits, &log);
    // The game's browser build, read before anything is made on disk (a folder it cannot serve is
    // a start-up failure like an address it cannot listen on).
    std::unique_ptr<StaticFiles> site;
    const std::string web = opt.no_web ? "" : opt.web.empty() ? default_web_dir() : opt.web;
    if (!web.empty()) {
        std::string why;
        site = StaticFiles::load(web, why);
        if (!site) {
            std::fprintf(stderr, "zelmor-board: cannot serve the game: %s\n", why.c_str());
            return 1;
        }
    }

    // The address is taken before the store is opened: a server that cannot listen makes no files.
    // Until the listening line, connections wait in the queue.
    errno = 0;
    int port = server.bind(opt.listen, opt.port);
    if (port <= 0) {
        std::fprintf(stderr, "zelmor-board: cannot listen on %s: %s\n", shown(opt.listen, opt.port).c_str(),
                     why_not_listening(opt.listen, errno).c_str());
        return 1;
    }
    std::unique_ptr<BoardStore> store;
    try {
        store = open_store(opt, threads);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zelmor-board: cannot open the store: %s\n", e.what());
        return 1;
    }
    // Boards that share a Redis share each client's budget there; a board alone keeps it in memory.
    std::unique_ptr<RateLimiter> limiter;
    if (opt.redis) limiter = std::make_unique<RedisRateLimiter>(static_cast<RedisStore&>(*store), opt.rate_limit);
    else limiter = std::make_unique<MemoryRateLimiter>(opt.rate_limit);
    BoardApi api(*store, *limiter);
    std::unique_ptr<RunTickets> tickets;
    std::unique_ptr<Verifiers> verifiers;
    std::unique_ptr<RankedRuns> ranked;
    if (!opt.verify.trust_scores) {
        std::string why;
        try {
            tickets = opt.redis ? open_redis_tickets(redis_address_with_password(opt))
                                : open_sqlite_tickets(opt.db.empty() ? default_db_path() : opt.db);
            // With Redis the runs go to the workers' stream; alone, to this machine's own pool.
            if (opt.redis) verifiers = open_verify_queue(opt);
            else verifiers = open_verifiers(opt.verify, why);
        } catch (const std::exception& e) { why = e.what(); }
        if (!verifiers) {
            std::fprintf(stderr, "zelmor-board: cannot rank runs: %s\n", why.c_str());
            return 1;
        }
        ranked = std::make_unique<RankedRuns>(*store, *tickets, *verifiers, *limiter, opt.verify);
        api.set_ranked(ranked.get());
    }
    api.mount(server);
    // The game on the same origin, after the API's routes (which come first).
    if (site) {
        site->mount(server);
        log_note("serving the game from %s (%zu files, %.1f MB)", web.c_str(), site->count(),
                 site->bytes() / 1048576.0);
    }

    std::printf("listening on %s\n", shown(opt.listen, port).c_str());
    std::fflush(stdout);
    log_note("%s store, %d threads, rate limit %s", store->kind(), threads,
             opt.rate_limit ? (std::to_string(opt.rate_limit) + "/min per address").c_str() : "off");

    std::atomic<bool> served{false};
    std::thread signals([&] {
        bool stopping = false;
        const timespec tick{0, 50'000'000};
        while (!served) {
            int sig = sigtimedwait(&stop_signals, nullptr, &tick);
            if (sig > 0 && !stopping) {
                stopping = true;
                log_note("%s: finishing the requests in flight", sig == SIGTERM ? "SIGTERM" : "SIGINT");
            }
            // Until the server has started its loop a stop would go unheard: ask again each tick.
            if (stopping) server.shut_down();
        }
    });
    bool ok = server.serve();
    served = true;
    signals.join();
    store.reset();
    if (!ok) {
        std::fprintf(stderr, "zelmor-board: the listening socket failed\n");
        return 1;
    }
    log_note("stopped");
    return 0;
}
