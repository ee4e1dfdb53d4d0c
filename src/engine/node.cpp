#include "engine/node.hpp"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/scene_tree.hpp"
#include "engine/tween.hpp"

namespace eng {

namespace {
// The registry behind handles: id -> live node. Ids are never reused.
std::unordered_map<uint64_t, Node*>& registry() {
    static std::unordered_map<uint64_t, Node*> r;
    return r;
}
uint64_t next_id = 1;
} // namespace

Node* node_by_id(uint64_t id) {
    auto& r = registry();
    auto it = r.find(id);
    return it == r.end() ? nullptr : it->second;
}

size_t Node::live_count() { return registry().size(); }

Node::Node() : id_(next_id++) { registry()[id_] = this; }
Node::Node(std::string name_) : Node() { name = std::move(name_); }

Node::~Node() {
    // Children go first, deepest first, while this node is still registered.
    while (!children_.empty()) children_.pop_back();
    if (tree_) tree_->_node_leaving(this);
    registry().erase(id_);
}

void Node::_attach(std::unique_ptr<Node> child) {
    assert(child && !child->parent_);
    child->parent_ = this;
    Node* raw = child.get();
    children_.push_back(std::move(child));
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
    if (tree_) tree_->_queue_deletion(this);
}

bool Node::is_queued_for_deletion() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->queued_) return true;
    return false;
}

void Node::queue_free_children() {
    for (auto& c : children_) c->queue_free();
}

std::shared_ptr<Tween> Node::create_tween() {
    auto t = std::make_shared<Tween>(this);
    // A node not yet in the tree animates in the running program's tree.
    if (SceneTree* st = tree_ ? tree_ : SceneTree::current()) st->_add_tween(t);
    return t;
}

} // namespace eng
