// What the board keeps, whichever database keeps it: the holder of each name on each board and their
// best run. Every operation is atomic; a failure of the database throws StoreError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "secret.hpp"

namespace board {

struct BoardOptions;

// The database cannot be reached or refused to work: the server's fault, never the client's.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Row {
    std::string name;
    int64_t score = 0;
};

struct NameClaim {
    std::string_view game, name; // both already valid
    bool tester = false;
    const SecretHash* presented = nullptr; // the hash of the secret the client sent, if it sent one
    SecretHash fresh{};                    // the hash of a new secret, kept if the claim makes a new holder
};

enum class ClaimOutcome {
    NEW_HOLDER,  // the name was free and nobody on the board holds the presented secret: `fresh` is theirs
    SAME_HOLDER, // the name is held by the holder of the presented secret
    RENAMED,     // the name was free and the presented secret's holder now goes by it, best run and all
    TAKEN,       // someone else holds the name
};

struct ScoreSubmit {
    std::string_view game, name;
    SecretHash secret{};
    int64_t score = 0;
    int limit = 0;
};

struct ScoreOutcome {
    bool accepted = false; // false: the board knows no such name with that secret
    int64_t rank = 0;      // 1 is first
    int64_t best = 0;      // the player's best run, which may be an earlier one
    std::vector<Row> top;
};

// Whose a name is: nobody's, the holder's of the secret asked about, or someone else's.
enum class Holding { FREE, HOLDER, OTHER };

// What the operator's removal of a name took away.
struct Removed {
    bool tester = false;
    std::optional<int64_t> best; // none: the holder had no run yet
};

// Order on a board: the best run first; between equal runs, the one reached first. Testers are never
// listed, and are ranked where they would stand among the listed players.
class BoardStore {
public:
    virtual ~BoardStore() = default;
    virtual const char* kind() const = 0;
    virtual ClaimOutcome claim(const NameClaim& claim) = 0;
    virtual ScoreOutcome submit(const ScoreSubmit& submit) = 0;
    virtual std::vector<Row> top(std::string_view game, int limit) = 0;
    // A read: whether `secret` holds the name (what a score will find, unless the name changes hands
    // meanwhile).
    virtual Holding holding(std::string_view game, std::string_view name, const SecretHash& secret) = 0;
    // Takes the name's holder off the board in one step: their best run, their place in the ranking,
    // and what their secret held, so the name is free and the old secret holds nothing. Nothing when
    // nobody holds the name.
    virtual std::optional<Removed> remove(std::string_view game, std::string_view name) = 0;
    // For /health: throws StoreError when the database does not answer or cannot take writes now.
    virtual void check() = 0;
};

// The store the options name: Redis with --store, else the SQLite file. Throws StoreError saying why
// it cannot be opened. `connections` is how many requests may use it at once.
std::unique_ptr<BoardStore> open_store(const BoardOptions& options, int connections);

} // namespace board
