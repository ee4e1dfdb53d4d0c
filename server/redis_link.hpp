// One connection to Redis of our own (the tickets, the verification queue), with the store's
// address and password; binary-safe commands; a connection that fails is made again on the next
// command. Failures throw StoreError.
#pragma once

#include <hiredis/hiredis.h>
#include <memory>
#include <string>
#include <vector>

#include "board_options.hpp"

namespace board {

class RedisLink {
public:
    explicit RedisLink(RedisAddress address, int timeout_seconds = 2);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    struct ReplyFree {
        void operator()(redisReply* r) const { freeReplyObject(r); }
    };
    using Reply = std::unique_ptr<redisReply, ReplyFree>;
    // The reply (an error reply throws).
    Reply command(const std::vector<std::string>& args);
    // The reply's text: "" for nil.
    std::string text(const std::vector<std::string>& args);

private:
    void _connect();
    RedisAddress address_;
    int timeout_;
    redisContext* ctx_ = nullptr;
};

} // namespace board
