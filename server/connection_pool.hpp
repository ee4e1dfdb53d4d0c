// Database connections shared by the request workers: each is used by one request at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace board {

template <class T> class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    ConnectionPool(Factory make, size_t max) : make_(std::move(make)), max_(max) {}

    // A connection on loan; it goes back to the pool at the end of its scope unless discarded
    // (a connection that failed mid-command is not trusted again).
    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<T> conn) : pool_(&pool), conn_(std::move(conn)) {}
        Lease(Lease&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)), conn_(std::move(o.conn_)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (pool_) pool_->_give_back(std::move(conn_));
        }
        T& operator*() const { return *conn_; }
        T* operator->() const { return conn_.get(); }
        void discard() { conn_.reset(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<T> conn_;
    };

    // Waits while `max` connections are on loan; opens a new one when none is idle (the factory
    // may throw, and then nothing is counted).
    Lease acquire() {
        std::unique_lock lock(mutex_);
        idle_or_room_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(conn));
        }
        ++open_;
        lock.unlock();
        try {
            return Lease(*this, make_());
        } catch (...) {
            _give_back(nullptr);
            throw;
        }
    }

    // Adds a connection opened elsewhere (the one that proved the store could be opened).
    void add_idle(std::unique_ptr<T> conn) {
        std::lock_guard lock(mutex_);
        ++open_;
        idle_.push_back(std::move(conn));
    }

private:
    void _give_back(std::unique_ptr<T> conn) {
        {
            std::lock_guard lock(mutex_);
            if (conn) idle_.push_back(std::move(conn));
            else --open_;
        }
        idle_or_room_.notify_one();
    }

    Factory make_;
    size_t max_;
    size_t open_ = 0;
    std::vector<std::unique_ptr<T>> idle_;
    std::mutex mutex_;
    std::condition_variable idle_or_room_;
};

} // namespace board
