// The scene tree: owns the root node, runs each frame (process, animations, resumed work, frees),
// dispatches input, and holds the global time scale.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/rng.hpp"
#include "engine/task.hpp"
#include "engine/tween.hpp"

namespace eng {

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The tree of the running program: the most recently created one still alive (a short-lived
    // tree made for an off-screen picture hands "current" back when it goes).
    static SceneTree* current();

    Node* root() const { return root_.get(); }
    template <class T> T* set_root(std::unique_ptr<T> node) {
        T* raw = node.get();
        _set_root(std::move(node));
        return raw;
    }

    // One frame: resumes waiting work, processes every node with delta × time scale, advances
    // the animations, then frees what was marked and drops the recordings that draw from a
    // retired picture (Texture::retire). delta is the real frame time in seconds.
    void step(double delta);
    void dispatch_input(const InputEvent& event);

    double time_scale = 1.0;
    Vec2 view_size{1080, 1920};
    uint64_t frame() const { return frame_; }
    double time() const { return time_; } // scaled seconds since start

    // Starts a detached coroutine now; it runs until its first suspension.
    void start(Task task);
    WaitUntil next_frame();
    WaitUntil frames(int n);
    WaitUntil seconds(double s);
    WaitUntil until(std::function<bool()> ready) { return WaitUntil{this, std::move(ready)}; }

    size_t tween_count() const { return tweens_.size(); }
    size_t waiting_task_count() const { return waiting_.size(); }

    void quit(int code = 0) {
        quit_requested_ = true;
        exit_code_ = code;
    }
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // Internal: called by nodes, tweens and awaitables.
    void _queue_deletion(Node* n);
    void _node_leaving(Node* n);
    void _add_tween(const std::shared_ptr<Tween>& t);
    void _wait(std::coroutine_handle<> h, std::function<bool()> ready);
    void _task_started(std::coroutine_handle<> h);
    void _task_finished(std::coroutine_handle<> h);

private:
    void _set_root(std::unique_ptr<Node> node);
    void _process_tree(Node* n, double delta);
    void _input_tree(Node* n, const InputEvent& e);
    void _flush_deletions();
    void _resume_waiting();
    void _drop_retired(Node* n);

    std::unique_ptr<Node> root_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    struct Waiting {
        std::coroutine_handle<> handle;
        std::function<bool()> ready;
    };
    std::vector<Waiting> waiting_;
    std::vector<std::coroutine_handle<>> tasks_; // detached roots still alive
    std::vector<Handle<Node>> deletions_;
    uint64_t frame_ = 0;
    double time_ = 0.0;
    uint64_t retirements_seen_ = 0; // see Texture::retire
    bool quit_requested_ = false;
    int exit_code_ = 0;
    SceneTree* previous_ = nullptr;
};

} // namespace eng
