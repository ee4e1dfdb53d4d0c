#include "engine/node.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/scene_tree.hpp"
#include "engine/tween.hpp"

namespace eng {

namespace {
// The table behind handles: a slot per live node, reused once its node is gone with the slot's
// generation bumped, so a handle to the old node no longer matches. An id is the slot's index in
// its low half and the generation in its high half; generations start at 1, so no id is 0.
// Main thread only, like the tree.
struct Slot {
    Node* node = nullptr;
    uint32_t generation = 1;
};
// Constant-initialised (no guard on every lookup), so they outlive every node of a static's.
// A standard library whose vector cannot be made at compile time (the browser build's libc++ 14)
// initialises them before main all the same: they are only ever empty until then.
#if defined(__cpp_lib_constexpr_vector)
#define SLOTS_CONSTINIT constinit
#else
#define SLOTS_CONSTINIT
#endif
SLOTS_CONSTINIT std::vector<Slot> slot_table;
SLOTS_CONSTINIT std::vector<uint32_t> free_slot_list;
std::vector<Slot>& slots() { return slot_table; }
std::vector<uint32_t>& free_slots() { return free_slot_list; }
size_t live = 0;
uint64_t lookups = 0;

uint64_t take_slot(Node* node) {
    auto& table = slots();
    auto& free = free_slots();
    uint32_t index;
    if (free.empty()) {
        index = uint32_t(table.size());
        table.emplace_back();
    } else {
        index = free.back();
        free.pop_back();
    }
    table[index].node = node;
    ++live;
    return uint64_t(table[index].generation) << 32 | index;
}

void give_slot_back(uint64_t id) {
    Slot& slot = slots()[uint32_t(id)];
    slot.node = nullptr;
    if (++slot.generation == 0) slot.generation = 1;
    free_slots().push_back(uint32_t(id));
    --live;
}
} // namespace

Node* node_by_id(uint64_t id) {
    ++lookups;
    const auto& table = slots();
    const uint32_t index = uint32_t(id);
    if (index >= table.size() || table[index].generation != uint32_t(id >> 32)) return nullptr;
    return table[index].node;
}

size_t Node::live_count() { return live; }

uint64_t handle_lookups() { return lookups; }

Node::Node() : id_(take_slot(this)) {}
Node::Node(std::string name_) : Node() { name = std::move(name_); }

Node::~Node() {
    // Children go first, deepest first, while this node is still registered.
    while (!children_.empty()) children_.pop_back();
    if (tree_) tree_->_node_leaving(this);
    give_slot_back(id_);
}

void Node::_attach(std::unique_ptr<Node> child) {
    assert(child && !child->parent_);
    child->parent_ = this;
    Node* raw = child.get();
    children_.push_back(std::move(child));
    raw->_mark_doomed(doomed_);
    if (tree_) raw->_set_tree(tree_);
}

void Node::_set_tree(SceneTree* t) {
    tree_ = t;
    if (t && !readied_) {
        readied_ = true;
        ready();
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->_set_tree(t);
}

std::unique_ptr<Node> Node::detach_child(Node* c) {
    auto it = std::find_if(children_.begin(), children_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    out->_mark_doomed(false);
    out->_set_tree(nullptr);
    return out;
}

Node* Node::find_child(const std::string& n) const {
    for (auto& c : children_)
        if (c->name == n) return c.get();
    return nullptr;
}

size_t Node::index_in_parent() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return i;
    return 0;
}

void Node::queue_free() {
    if (queued_) return;
    queued_ = true;
    _mark_doomed(parent_ && parent_->doomed_);
    if (tree_) tree_->_queue_deletion(this);
}

void Node::_mark_doomed(bool parent_doomed) {
    const bool doomed = queued_ || parent_doomed;
    if (doomed == doomed_) return; // the subtree below already agrees
    doomed_ = doomed;
    for (auto& c : children_) c->_mark_doomed(doomed_);
}

void Node::queue_free_children() {
    for (auto& c : children_) c->queue_free();
}

bool Node::is_paused() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->paused) return true;
    return false;
}

std::shared_ptr<Tween> Node::create_tween() {
    auto t = std::make_shared<Tween>(this);
    // A node not yet in the tree animates in the running program's tree.
    if (SceneTree* st = tree_ ? tree_ : SceneTree::current()) st->_add_tween(t);
    return t;
}

} // namespace eng
