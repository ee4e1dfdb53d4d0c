// Work that suspends and resumes on later frames, as C++20 coroutines.
//   Task  — a detached coroutine started with SceneTree::start(); the tree resumes it.
//   Co<T> — a coroutine that another coroutine awaits for its result (e.g. a bake's texture).
// Awaitables from the tree: next_frame(), frames(n), seconds(t), until(predicate).
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace eng {

class SceneTree;

// Resumes h from a function of its own, never inlined: resuming as the last act of a coroutine's
// suspension is what the compiler turns into a guaranteed tail call, which wasm without its
// tail-call extension cannot make (clang 14 does not check).
void resume_awaiting(std::coroutine_handle<> h);

class Task {
public:
    struct promise_type {
        SceneTree* tree = nullptr;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (h_) h_.destroy(); // never started
    }
    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

template <class T> class Co {
public:
    struct promise_type {
        std::optional<T> value;
        std::coroutine_handle<> continuation;
        bool inside_await = false; // still running within the awaiter's await_suspend
        Co get_return_object() { return Co{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                // Ended within await_suspend: the awaiter goes on by itself when that returns.
                auto& p = h.promise();
                if (!p.inside_await && p.continuation) resume_awaiting(p.continuation);
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() { std::terminate(); }
    };
    Co(Co&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Co& operator=(Co&&) = delete;
    ~Co() {
        if (h_) h_.destroy();
    }
    bool await_ready() const noexcept { return false; }
    // Runs the awaited coroutine at once; when it ends without suspending, the awaiter is not
    // suspended either. No symmetric transfer (a coroutine handle returned from here): that needs
    // guaranteed tail calls, which wasm has only with an extension older phone browsers lack. A
    // chain of awaits that end at once stays flat all the same, through the false returned here.
    bool await_suspend(std::coroutine_handle<> awaiting) noexcept {
        auto& p = h_.promise();
        p.continuation = awaiting;
        p.inside_await = true;
        h_.resume();
        p.inside_await = false;
        return !h_.done();
    }
    T await_resume() { return std::move(*h_.promise().value); }

private:
    explicit Co(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

// Suspends the awaiting coroutine until the predicate holds (checked once a frame).
struct WaitUntil {
    SceneTree* tree;
    std::function<bool()> ready;
    bool await_ready() const { return ready && ready(); }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

} // namespace eng
