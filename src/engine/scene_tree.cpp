#include "engine/scene_tree.hpp"

#include <algorithm>

#include "engine/canvas_item.hpp"

namespace eng {

namespace {
SceneTree* current_tree = nullptr;
}

SceneTree* SceneTree::current() { return current_tree; }

SceneTree::SceneTree() : previous_(current_tree) { current_tree = this; }

SceneTree::~SceneTree() {
    // Suspended work goes first (its frames may refer to nodes), then the nodes.
    waiting_.clear();
    auto tasks = std::move(tasks_);
    for (auto h : tasks) h.destroy();
    tweens_.clear();
    root_.reset();
    if (current_tree == this) current_tree = previous_;
}

void SceneTree::_set_root(std::unique_ptr<Node> node) {
    root_ = std::move(node);
    if (root_) root_->_set_tree(this);
}

void SceneTree::step(double delta) {
    double scaled = delta * time_scale;
    ++frame_; // the number of the frame now running
    time_ += scaled;
    _resume_waiting();
    if (root_) _process_tree(root_.get(), scaled);
    // Animations advance after the frame step. New tweens created meanwhile wait for the next frame.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        auto t = tweens_[i]; // keeps it alive through its own callbacks
        if (!t->advance(scaled)) tweens_[i].reset();
    }
    std::erase_if(tweens_, [](const auto& t) { return !t || !t->is_valid() || !t->is_running(); });
    _flush_deletions();
    // A picture let go by its owner: every item that still draws from it records again, hidden
    // ones included (they would hold it until shown), so that it goes. Seldom: a walk of all.
    if (Texture::retirements() != retirements_seen_) {
        retirements_seen_ = Texture::retirements();
        if (root_) _drop_retired(root_.get());
    }
}

void SceneTree::_drop_retired(Node* n) {
    if (CanvasItem* item = as_canvas_item(n)) item->_drop_retired();
    for (const auto& c : n->children()) _drop_retired(c.get());
}

void SceneTree::_process_tree(Node* n, double delta) {
    if (n->is_queued_for_deletion() || n->paused) return;
    n->process(delta);
    // By index: children may be added while we walk.
    for (size_t i = 0; i < n->children().size(); ++i) _process_tree(n->children()[i].get(), delta);
}

void SceneTree::dispatch_input(const InputEvent& e) {
    if (root_) _input_tree(root_.get(), e);
}

void SceneTree::_input_tree(Node* n, const InputEvent& e) {
    if (n->is_queued_for_deletion()) return;
    n->input(e);
    for (size_t i = 0; i < n->children().size(); ++i) _input_tree(n->children()[i].get(), e);
}

void SceneTree::_queue_deletion(Node* n) { deletions_.push_back(Handle<Node>(n)); }

void SceneTree::_node_leaving(Node*) {}

void SceneTree::_flush_deletions() {
    // Freeing may mark more nodes (destructors), so loop until quiet.
    while (!deletions_.empty()) {
        auto list = std::move(deletions_);
        deletions_.clear();
        for (auto& h : list) {
            Node* n = h.get_even_if_marked();
            if (!n) continue; // already gone with an ancestor
            if (Node* p = n->parent()) {
                auto owned = p->detach_child(n);
                owned.reset();
            } else if (n == root_.get()) {
                root_.reset();
            }
        }
    }
}

void SceneTree::_add_tween(const std::shared_ptr<Tween>& t) { tweens_.push_back(t); }

void SceneTree::_wait(std::coroutine_handle<> h, std::function<bool()> ready) {
    waiting_.push_back({h, std::move(ready)});
}

void SceneTree::_resume_waiting() {
    if (waiting_.empty()) return;
    auto list = std::move(waiting_);
    waiting_.clear();
    std::vector<Waiting> still;
    for (auto& w : list) {
        if (w.ready && !w.ready()) still.push_back(std::move(w));
        else w.handle.resume(); // may add new waits to waiting_
    }
    for (auto& w : still) waiting_.push_back(std::move(w));
}

void SceneTree::start(Task task) {
    auto h = task.release();
    if (!h) return;
    h.promise().tree = this;
    tasks_.push_back(h);
    h.resume();
}

void SceneTree::_task_started(std::coroutine_handle<> h) { tasks_.push_back(h); }

void SceneTree::_task_finished(std::coroutine_handle<> h) {
    std::erase_if(tasks_, [h](auto t) { return t.address() == h.address(); });
}

WaitUntil SceneTree::next_frame() { return frames(1); }

WaitUntil SceneTree::frames(int n) {
    uint64_t target = frame_ + static_cast<uint64_t>(std::max(0, n));
    return WaitUntil{this, [this, target] { return frame_ >= target; }};
}

WaitUntil SceneTree::seconds(double s) {
    double target = time_ + s;
    return WaitUntil{this, [this, target] { return time_ >= target - 1e-9; }};
}

[[gnu::noinline]] void resume_awaiting(std::coroutine_handle<> h) { h.resume(); }

void WaitUntil::await_suspend(std::coroutine_handle<> h) const { tree->_wait(h, ready); }

void Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    if (SceneTree* t = h.promise().tree) t->_task_finished(h);
    h.destroy();
}

} // namespace eng
