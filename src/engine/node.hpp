// The scene tree's element. A node owns its children; anything else that refers to a node holds
// a Handle, which answers "still alive and not marked for freeing?" before every use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace eng {

class SceneTree;
class Tween;
struct InputEvent;

class Node {
public:
    Node();
    explicit Node(std::string name_);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    // Hidden nodes are not drawn, and neither are their children.
    bool visible = true;
    // A paused node and everything under it stand still: not processed, their animations held
    // where they are until it goes on.
    bool paused = false;
    // This node or one of its ancestors is paused.
    bool is_paused() const;

    uint64_t id() const { return id_; }

    // Free-form tags that other code asks about (e.g. "follows_bike").
    void add_to_group(const std::string& g) {
        if (!is_in_group(g)) groups_.push_back(g);
    }
    bool is_in_group(const std::string& g) const {
        for (auto& x : groups_)
            if (x == g) return true;
        return false;
    }

    // Takes ownership; the child is appended (drawn after its older siblings). Returns the child.
    template <class T> T* add_child(std::unique_ptr<T> child) {
        static_assert(std::is_base_of_v<Node, T>);
        T* raw = child.get();
        _attach(std::move(child));
        return raw;
    }
    template <class T, class... A> T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Gives up ownership of a direct child without freeing it (nullptr if it is not a child).
    std::unique_ptr<Node> detach_child(Node* child);

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    size_t child_count() const { return children_.size(); }
    Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Node* find_child(const std::string& child_name) const;
    // Index among the parent's children (0 for the root).
    size_t index_in_parent() const;

    // Marks this node (and so its subtree) to be destroyed at the end of the frame.
    void queue_free();
    bool is_queued_for_deletion() const { return doomed_; }
    // Marks every child.
    void queue_free_children();

    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }

    // An animation bound to this node: it stops when the node goes.
    std::shared_ptr<Tween> create_tween();

    // Called once a frame, in tree order, with the scaled frame time.
    virtual void process(double /*delta*/) {}
    // Called for every input event, in tree order.
    virtual void input(const InputEvent& /*event*/) {}
    // Called once, the first time the node enters a tree.
    virtual void ready() {}

    // Live node count (for the developer log line).
    static size_t live_count();

    // What the renderer makes of the node, known without a cast for every node of every frame.
    enum class DrawKind : uint8_t { PLAIN, ITEM, LAYER, VIEWPORT };
    DrawKind draw_kind() const { return draw_kind_; }

protected:
    DrawKind draw_kind_ = DrawKind::PLAIN;

private:
    friend class SceneTree;
    void _attach(std::unique_ptr<Node> child);
    void _set_tree(SceneTree* t);
    // Keeps doomed_ (queued, or under a queued ancestor) true down the subtree, so that asking a
    // handle costs no walk up the ancestors.
    void _mark_doomed(bool parent_doomed);

    uint64_t id_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::string> groups_;
    bool queued_ = false;
    bool doomed_ = false;
    bool readied_ = false;
};

// Looks a live node up by id; nullptr once it is destroyed.
Node* node_by_id(uint64_t id);
// How many lookups of ids have run so far (the ride benchmark weighs them against a frame).
uint64_t handle_lookups();

// A non-owning reference to a node that can never dangle.
template <class T = Node> class Handle {
public:
    Handle() = default;
    Handle(T* node) : id_(node ? node->id() : 0) {}
    // The node, or nullptr when it has been destroyed or is marked for freeing.
    T* get() const {
        Node* n = id_ ? node_by_id(id_) : nullptr;
        if (!n || n->is_queued_for_deletion()) return nullptr;
        return static_cast<T*>(n);
    }
    // The node even while marked (still valid until the end of the frame).
    T* get_even_if_marked() const { return id_ ? static_cast<T*>(node_by_id(id_)) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool is_valid() const { return get() != nullptr; }
    void reset() { id_ = 0; }
    uint64_t id() const { return id_; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    bool refers_to(const Node* n) const { return n && id_ == n->id(); }

private:
    uint64_t id_ = 0;
};

} // namespace eng
