// Redis storage of the board. Keys of one board share the hash tag {game}:
//   zb:{game}:player:NAME  hash: tester, best, reached, secret (its hash; holders claimed by older
//                          servers may lack it)
//   zb:{game}:secret       hash: secret hash -> name
//   zb:{game}:top          sorted set of listed players       zb:{game}:reached counter for equal runs
//   zb:rate:CLIENT         hash: tokens, at (ms): one client's rate-limit bucket, gone once it is full
//   zb:health              the health check's probe write
// Claims, submits and removals are Lua scripts, so each is one atomic step however many servers
// share Redis.
#include "redis_store.hpp"

#include <charconv>
#include <cmath>
#include <hiredis/hiredis.h>
#include <openssl/evp.h>

#include "access_log.hpp"

namespace board {

namespace {

// The top set orders by -best, then by member "REACHED:NAME" (REACHED zero-padded): the higher
// best first and, between equal bests, the one reached first.
constexpr const char* CLAIM_SCRIPT = R"(
local holder = false
if ARGV[2] ~= '' then holder = redis.call('HGET', KEYS[2], ARGV[2]) end
if redis.call('EXISTS', KEYS[1]) == 1 then
  if holder == ARGV[1] then return 'same' end
  return 'taken'
end
if holder then
  local old = ARGV[5] .. holder
  local reached, best = unpack(redis.call('HMGET', old, 'reached', 'best'))
  redis.call('RENAME', old, KEYS[1])
  redis.call('HSET', KEYS[1], 'tester', ARGV[3], 'secret', ARGV[2])
  redis.call('HSET', KEYS[2], ARGV[2], ARGV[1])
  if reached then
    redis.call('ZREM', KEYS[3], reached .. ':' .. holder)
    if ARGV[3] == '0' then redis.call('ZADD', KEYS[3], '-' .. best, reached .. ':' .. ARGV[1]) end
  end
  return 'renamed'
end
redis.call('HSET', KEYS[1], 'tester', ARGV[3], 'secret', ARGV[4])
redis.call('HSET', KEYS[2], ARGV[4], ARGV[1])
return 'new'
)";

// The operator's removal. The holder's secret is found in their hash; one claimed by an older server
// has none there, and the script asks for the secrets that map to the name (ARGV[2] '1': they follow).
// Each is unmapped only if it still maps to the name, so a scan that raced a rename frees nothing else.
constexpr const char* REMOVE_SCRIPT = R"(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local secret, tester, best, reached = unpack(redis.call('HMGET', KEYS[1], 'secret', 'tester', 'best', 'reached'))
if not secret and ARGV[2] ~= '1' then return 'scan' end
if secret and redis.call('HGET', KEYS[2], secret) == ARGV[1] then redis.call('HDEL', KEYS[2], secret) end
for i = 3, #ARGV do
  if redis.call('HGET', KEYS[2], ARGV[i]) == ARGV[1] then redis.call('HDEL', KEYS[2], ARGV[i]) end
end
if reached then redis.call('ZREM', KEYS[3], reached .. ':' .. ARGV[1]) end
redis.call('DEL', KEYS[1])
return {tester or '0', best or ''}
)";

// A token bucket per client, ARGV[1] deep, refilled evenly over a minute, on Redis's clock so that
// every server counts alike. The key expires when the bucket would be full again: a client leaves
// one small key for at most a minute.
constexpr const char* RATE_SCRIPT = R"(
local limit = tonumber(ARGV[1])
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local kept = redis.call('HMGET', KEYS[1], 'tokens', 'at')
local tokens, at = tonumber(kept[1]), tonumber(kept[2])
if not tokens or not at then tokens, at = limit, now end
tokens = math.min(limit, tokens + math.max(0, now - at) * limit / 60000)
local wait = 0
if tokens >= 1 then tokens = tokens - 1 else wait = math.max(1, math.ceil((1 - tokens) * 60 / limit)) end
redis.call('HSET', KEYS[1], 'tokens', string.format('%.17g', tokens), 'at', string.format('%.0f', now))
redis.call('PEXPIRE', KEYS[1], math.max(1, math.ceil((limit - tokens) * 60000 / limit)))
return wait
)";

// A tester is ranked by entering them in the set for the moment of the count: exact, and O(log n).
constexpr const char* SUBMIT_SCRIPT = R"(
if redis.call('HGET', KEYS[2], ARGV[2]) ~= ARGV[1] then return {0} end
local tester, best, reached = unpack(redis.call('HMGET', KEYS[1], 'tester', 'best', 'reached'))
if not best or tonumber(ARGV[3]) > tonumber(best) then
  if reached and tester == '0' then redis.call('ZREM', KEYS[3], reached .. ':' .. ARGV[1]) end
  reached = string.format('%016d', redis.call('INCR', KEYS[4]))
  best = ARGV[3]
  redis.call('HSET', KEYS[1], 'best', best, 'reached', reached)
  if tester == '0' then redis.call('ZADD', KEYS[3], '-' .. best, reached .. ':' .. ARGV[1]) end
end
local member = reached .. ':' .. ARGV[1]
local rank
if tester == '0' then
  rank = redis.call('ZRANK', KEYS[3], member)
else
  redis.call('ZADD', KEYS[3], '-' .. best, member)
  rank = redis.call('ZRANK', KEYS[3], member)
  redis.call('ZREM', KEYS[3], member)
end
return {1, rank + 1, best, redis.call('ZRANGE', KEYS[3], 0, tonumber(ARGV[4]) - 1, 'WITHSCORES')}
)";

struct ReplyFree {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

std::string sha1_hex(std::string_view text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha1(), nullptr);
    constexpr char HEX[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < len; ++i) {
        s += HEX[md[i] >> 4];
        s += HEX[md[i] & 15];
    }
    return s;
}

const std::string CLAIM_SHA = sha1_hex(CLAIM_SCRIPT);
const std::string SUBMIT_SHA = sha1_hex(SUBMIT_SCRIPT);
const std::string REMOVE_SHA = sha1_hex(REMOVE_SCRIPT);
const std::string RATE_SHA = sha1_hex(RATE_SCRIPT);

// Longer client keys are cut: what a key can hold stays small whatever the peer's address looks like.
constexpr size_t MAX_CLIENT_KEY = 64;

std::string key(std::string_view game, std::string_view what) {
    std::string k = "zb:{";
    k += game;
    k += "}:";
    k += what;
    return k;
}

std::string_view text_of(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
               ? std::string_view(r->str, r->len)
               : std::string_view();
}

int64_t number_of(const redisReply* r) {
    if (r && r->type == REDIS_REPLY_INTEGER) return r->integer;
    auto t = text_of(r);
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return std::llround(v);
}

// Rows from ZRANGE ... WITHSCORES: member "REACHED:NAME", score -best.
std::vector<Row> rows_of(const redisReply* r) {
    std::vector<Row> rows;
    if (!r || r->type != REDIS_REPLY_ARRAY) return rows;
    for (size_t i = 0; i + 1 < r->elements; i += 2) {
        auto member = text_of(r->element[i]);
        auto colon = member.find(':');
        rows.push_back({std::string(member.substr(colon == std::string_view::npos ? 0 : colon + 1)),
                        -number_of(r->element[i + 1])});
    }
    return rows;
}

} // namespace

struct RedisStore::Connection {
    redisContext* ctx = nullptr;
    bool broken = false; // a command failed half-way: the connection is not used again

    ~Connection() {
        if (ctx) redisFree(ctx);
    }

    // Binary-safe arguments: nothing a client sent is ever parsed by Redis as a command.
    Reply command(const std::vector<std::string_view>& args) {
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (auto a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        auto* r = static_cast<redisReply*>(redisCommandArgv(ctx, int(argv.size()), argv.data(), lens.data()));
        if (!r) {
            broken = true;
            throw StoreError(std::string("redis: ") + (ctx->errstr[0] ? ctx->errstr : "no reply"));
        }
        return Reply(r);
    }

    Reply checked(const std::vector<std::string_view>& args) {
        Reply r = command(args);
        if (r->type == REDIS_REPLY_ERROR) throw StoreError("redis: " + std::string(text_of(r.get())));
        return r;
    }

    // The script by its hash; by its text when this Redis has not seen it (a restart empties the cache).
    Reply script(const std::string& sha, const char* text, std::vector<std::string_view> keys_and_args, int key_count) {
        std::string count = std::to_string(key_count);
        std::vector<std::string_view> args = {"EVALSHA", sha, count};
        args.insert(args.end(), keys_and_args.begin(), keys_and_args.end());
        Reply r = command(args);
        if (r->type == REDIS_REPLY_ERROR && text_of(r.get()).starts_with("NOSCRIPT")) {
            args[0] = "EVAL";
            args[1] = text;
            r = command(args);
        }
        if (r->type == REDIS_REPLY_ERROR) throw StoreError("redis: " + std::string(text_of(r.get())));
        return r;
    }
};

namespace {

using Connection = RedisStore::Connection;

std::unique_ptr<Connection> connect(const RedisAddress& a) {
    auto c = std::make_unique<Connection>();
    const timeval timeout{2, 0};
    c->ctx = redisConnectWithTimeout(a.host.c_str(), a.port, timeout);
    std::string where = "redis at " + a.host + ":" + std::to_string(a.port) + (a.user.empty() ? "" : " as " + a.user);
    if (!c->ctx) throw StoreError(where + ": out of memory");
    if (c->ctx->err) throw StoreError(where + ": " + c->ctx->errstr);
    redisSetTimeout(c->ctx, timeout);
    try {
        // Redis's refusals name neither the user's password nor ours, so they can be shown as they are.
        if (!a.password.empty()) {
            if (a.user.empty()) c->checked({"AUTH", a.password});
            else c->checked({"AUTH", a.user, a.password});
        }
        if (a.db != 0) c->checked({"SELECT", std::to_string(a.db)});
        c->checked({"PING"});
    } catch (const StoreError& e) {
        std::string why = e.what();
        if (why.find("NOAUTH") != std::string::npos)
            why += " (give the password in the URL, with --redis-password-file or in $" +
                   std::string(REDIS_PASSWORD_VARIABLE) + ")";
        throw StoreError(where + ": " + why);
    }
    return c;
}

// Durability is Redis's own setting; say so when it does not keep what the board answered.
void warn_unless_durable(Connection& c) {
    auto setting = [&](const char* name) {
        Reply r = c.command({"CONFIG", "GET", name});
        return r->type == REDIS_REPLY_ARRAY && r->elements == 2 ? std::string(text_of(r->element[1])) : std::string();
    };
    std::string aof = setting("appendonly"), fsync = setting("appendfsync");
    if (aof.empty() || fsync.empty())
        log_note("warning: cannot read redis's settings; the board is durable only with appendonly yes and "
                 "appendfsync always");
    else if (aof != "yes" || fsync != "always")
        log_note("warning: redis runs with appendonly %s, appendfsync %s: an answered claim or score can be lost "
                 "if redis stops (set appendonly yes, appendfsync always)",
                 aof.c_str(), fsync.c_str());
}

template <class Fn> auto with(ConnectionPool<Connection>& pool, Fn fn) {
    auto lease = pool.acquire();
    try {
        return fn(*lease);
    } catch (...) {
        if (lease->broken) lease.discard();
        throw;
    }
}

} // namespace

RedisStore::RedisStore(const RedisAddress& address, int connections)
    : address_(address), pool_([address] { return connect(address); }, size_t(std::max(connections, 1))) {
    auto first = connect(address_);
    warn_unless_durable(*first);
    pool_.add_idle(std::move(first));
}

RedisStore::~RedisStore() = default;

ClaimOutcome RedisStore::claim(const NameClaim& claim) {
    std::string player = key(claim.game, "player:" + std::string(claim.name));
    std::string secrets = key(claim.game, "secret"), top = key(claim.game, "top");
    std::string prefix = key(claim.game, "player:");
    std::string presented = claim.presented ? to_hex(*claim.presented) : std::string();
    std::string fresh = to_hex(claim.fresh);
    return with(pool_, [&](Connection& c) {
        Reply r = c.script(CLAIM_SHA, CLAIM_SCRIPT,
                           {player, secrets, top, claim.name, presented, claim.tester ? "1" : "0", fresh, prefix}, 3);
        auto outcome = text_of(r.get());
        if (outcome == "new") return ClaimOutcome::NEW_HOLDER;
        if (outcome == "same") return ClaimOutcome::SAME_HOLDER;
        if (outcome == "renamed") return ClaimOutcome::RENAMED;
        if (outcome == "taken") return ClaimOutcome::TAKEN;
        throw StoreError("redis: the claim script answered \"" + std::string(outcome) + "\"");
    });
}

ScoreOutcome RedisStore::submit(const ScoreSubmit& submit) {
    std::string player = key(submit.game, "player:" + std::string(submit.name));
    std::string secrets = key(submit.game, "secret"), top = key(submit.game, "top");
    std::string counter = key(submit.game, "reached");
    std::string secret = to_hex(submit.secret), score = std::to_string(submit.score);
    std::string limit = std::to_string(submit.limit);
    return with(pool_, [&](Connection& c) {
        Reply r =
            c.script(SUBMIT_SHA, SUBMIT_SCRIPT, {player, secrets, top, counter, submit.name, secret, score, limit}, 4);
        ScoreOutcome out;
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreError("redis: the submit script failed");
        if (number_of(r->element[0]) == 0) return out;
        if (r->elements != 4) throw StoreError("redis: the submit script failed");
        out.accepted = true;
        out.rank = number_of(r->element[1]);
        out.best = number_of(r->element[2]);
        out.top = rows_of(r->element[3]);
        return out;
    });
}

std::vector<Row> RedisStore::top(std::string_view game, int limit) {
    std::string set = key(game, "top"), last = std::to_string(limit - 1);
    return with(pool_, [&](Connection& c) {
        return rows_of(c.checked({"ZRANGE", set, "0", last, "WITHSCORES"}).get());
    });
}

Holding RedisStore::holding(std::string_view game, std::string_view name, const SecretHash& secret) {
    std::string player = key(game, "player:" + std::string(name)), secrets = key(game, "secret");
    std::string hash = to_hex(secret);
    return with(pool_, [&](Connection& c) {
        if (text_of(c.checked({"HGET", secrets, hash}).get()) == name) return Holding::HOLDER;
        return c.checked({"EXISTS", player})->integer ? Holding::OTHER : Holding::FREE;
    });
}

std::optional<Removed> RedisStore::remove(std::string_view game, std::string_view name) {
    std::string player = key(game, "player:" + std::string(name));
    std::string secrets = key(game, "secret"), top = key(game, "top");
    return with(pool_, [&](Connection& c) -> std::optional<Removed> {
        Reply r = c.script(REMOVE_SHA, REMOVE_SCRIPT, {player, secrets, top, name, "0"}, 3);
        if (text_of(r.get()) == "scan") {
            // A holder from before secrets were kept in their hash: the secrets that map to the name.
            std::vector<std::string> found;
            std::string cursor = "0";
            do {
                Reply page = c.checked({"HSCAN", secrets, cursor, "COUNT", "1000"});
                if (page->type != REDIS_REPLY_ARRAY || page->elements != 2) throw StoreError("redis: HSCAN failed");
                cursor = std::string(text_of(page->element[0]));
                const redisReply* pairs = page->element[1];
                for (size_t i = 0; i + 1 < pairs->elements; i += 2)
                    if (text_of(pairs->element[i + 1]) == name) found.emplace_back(text_of(pairs->element[i]));
            } while (cursor != "0");
            std::vector<std::string_view> args = {player, secrets, top, name, "1"};
            args.insert(args.end(), found.begin(), found.end());
            r = c.script(REMOVE_SHA, REMOVE_SCRIPT, args, 3);
        }
        if (r->type == REDIS_REPLY_NIL) return std::nullopt;
        if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("redis: the removal script failed");
        Removed removed{text_of(r->element[0]) == "1", std::nullopt};
        if (!text_of(r->element[1]).empty()) removed.best = number_of(r->element[1]);
        return removed;
    });
}

int RedisStore::rate(std::string_view client, int per_minute) {
    std::string bucket = "zb:rate:" + std::string(client.substr(0, MAX_CLIENT_KEY));
    std::string limit = std::to_string(per_minute);
    return with(pool_, [&](Connection& c) {
        return int(number_of(c.script(RATE_SHA, RATE_SCRIPT, {bucket, limit}, 1).get()));
    });
}

void RedisStore::check() {
    // A PING is answered by a Redis that refuses every write (a failed snapshot, maxmemory reached,
    // a read-only replica, too few replicas): a small write tells the truth.
    with(pool_, [](Connection& c) { c.checked({"SET", "zb:health", "1", "PX", "60000"}); });
}

RedisRateLimiter::RedisRateLimiter(RedisStore& store, int per_minute) : store_(store), per_minute_(per_minute) {}

int RedisRateLimiter::take(std::string_view client) { return per_minute_ > 0 ? store_.rate(client, per_minute_) : 0; }

} // namespace board
