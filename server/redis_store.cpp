// Redis storage of the board. Keys of one board share the hash tag {game}:
//   zb:{game}:player:NAME  hash: tester, best, reached       zb:{game}:secret  hash: secret hash -> name
//   zb:{game}:top          sorted set of listed players       zb:{game}:reached counter for equal runs
// Claims and submits are Lua scripts, so each is one atomic step however many servers share Redis.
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
  redis.call('HSET', KEYS[1], 'tester', ARGV[3])
  redis.call('HSET', KEYS[2], ARGV[2], ARGV[1])
  if reached then
    redis.call('ZREM', KEYS[3], reached .. ':' .. holder)
    if ARGV[3] == '0' then redis.call('ZADD', KEYS[3], '-' .. best, reached .. ':' .. ARGV[1]) end
  end
  return 'renamed'
end
redis.call('HSET', KEYS[1], 'tester', ARGV[3])
redis.call('HSET', KEYS[2], ARGV[4], ARGV[1])
return 'new'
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

void RedisStore::check() {
    with(pool_, [](Connection& c) { c.checked({"PING"}); });
}

} // namespace board
