// Run tickets: what the board gives at the start of a ranked run (a ticket and the seed the run is
// played on) and takes back, once, with the run's score. A ticket belongs to one name's holder on
// one board and is good for a day.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "secret.hpp"

struct sqlite3;

namespace board {

struct RedisAddress;

struct RunTicket {
    std::string game, name;
    // The hash of the secret it was asked for with; all zero when nobody held the name then (a
    // player whose name the board lost takes it again at the score, under a new secret, and their
    // run goes to whoever holds the name by then).
    SecretHash holder{};
    uint64_t seed = 0;
    int64_t issued_ms = 0; // wall clock, milliseconds since 1970
    bool for_free_name() const { return holder == SecretHash{}; }
};

constexpr int64_t TICKET_LIFE_MS = 24 * 3600 * 1000;
// Seeds stay below 2^53, so that any JSON reader carries them exactly.
constexpr uint64_t SEED_LIMIT = uint64_t(1) << 53;

class RunTickets {
public:
    virtual ~RunTickets() = default;
    // A fresh ticket's id (random, unguessable) for `t`. Throws StoreError.
    virtual std::string issue(const RunTicket& t) = 0;
    // The ticket, which is used up by this call whatever becomes of the run; nothing for an id
    // never issued, used already or expired. Throws StoreError.
    virtual std::optional<RunTicket> take(std::string_view game, std::string_view id) = 0;
};

// In the board's SQLite file, beside the board (a connection of its own).
std::unique_ptr<RunTickets> open_sqlite_tickets(const std::string& path);
// In the board's Redis, under zb:{game}:ticket:ID, each expiring with its day.
std::unique_ptr<RunTickets> open_redis_tickets(const RedisAddress& address);

int64_t wall_clock_ms();
// A fresh seed from the system's cryptographic generator, below SEED_LIMIT.
uint64_t new_seed();

} // namespace board
