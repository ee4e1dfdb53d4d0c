/*
 * Keeps one Redis connection and runs commands on it, one reply for each call. The constructor
 * connects at once, so a server out of reach shows up there as a StoreError. ctx_ is null after a
 * lost connection, and command uses that as its sign to connect, log in and select the database
 * again.
 */
#include "redis_link.hpp"

#include "board_store.hpp"

namespace board {

RedisLink::RedisLink(RedisAddress address, int timeout_seconds)
    : address_(std::move(address)), timeout_(timeout_seconds) {
    _connect();
}

RedisLink::~RedisLink() {
    if (ctx_) redisFree(ctx_);
}

void RedisLink::_connect() {
    if (ctx_) redisFree(ctx_);
    const timeval timeout{timeout_, 0};
    ctx_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeval{2, 0});
    if (!ctx_ || ctx_->err) {
        // The message lives inside the context, so it is copied before the context is freed.
        const std::string why = ctx_ ? ctx_->errstr : "out of memory";
        if (ctx_) redisFree(ctx_);
        ctx_ = nullptr;
        throw StoreError("redis at " + address_.host + ":" + std::to_string(address_.port) + ": " + why);
    }
    redisSetTimeout(ctx_, timeout);
    if (!address_.password.empty()) {
        // ctx_ is already set here, so command does not call _connect again.
        if (address_.user.empty()) command({"AUTH", address_.password});
        else command({"AUTH", address_.user, address_.password});
    }
    if (address_.db != 0) command({"SELECT", std::to_string(address_.db)});
}

RedisLink::Reply RedisLink::command(const std::vector<std::string>& args) {
    if (!ctx_) _connect();
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    Reply r(static_cast<redisReply*>(redisCommandArgv(ctx_, int(argv.size()), argv.data(), lens.data())));
    // No reply means the connection itself failed, and hiredis cannot reuse such a context. The
    // failed command is not sent again; only the next call reconnects.
    if (!r) {
        const std::string why = ctx_->errstr[0] ? ctx_->errstr : "no reply";
        redisFree(ctx_);
        ctx_ = nullptr;
        throw StoreError("redis: " + why);
    }
    // An error reply leaves the connection usable, so ctx_ is kept.
    if (r->type == REDIS_REPLY_ERROR) throw StoreError("redis: " + std::string(r->str, r->len));
    return r;
}

std::string RedisLink::text(const std::vector<std::string>& args) {
    Reply r = command(args);
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) return std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    // Arrays end up here too, so use command for replies with several elements.
    return "";
}

} // namespace board
