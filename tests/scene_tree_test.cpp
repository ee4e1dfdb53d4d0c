// The scene tree: handles that never dangle, end-of-frame freeing, and work resumed on later frames.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

namespace {
// Counts its process calls in an int owned by the test, so the count can still be read once the
// node is freed.
struct Counter : Node {
    int* processed;
    explicit Counter(int* p) : processed(p) {}
    void process(double) override { ++*processed; }
};

// The coroutine keeps only the reference and the pointer, so both targets must still exist when it
// resumes.
Task wait_frames(SceneTree& tree, int n, int* done) {
    co_await tree.frames(n);
    *done = 1;
}

Co<int> answer_later(SceneTree& tree) {
    co_await tree.next_frame();
    co_return 42;
}

// Awaits one coroutine from another: the value travels from co_return through the Co<int> to
// `out`.
Task await_answer(SceneTree& tree, int* out) { *out = co_await answer_later(tree); }
} // namespace

// Two steps tell marking from freeing: queue_free empties the handles at once, and the next step
// skips the node's process and then destroys it with its child. After that step the raw pointers
// dangle, so only handles are asked.
TEST(SceneTree, MarkedNodeIsGoneForHandlesAtOnceAndFreedAtTheEndOfTheFrame) {
    SceneTree tree;
    Node* root = tree.set_root(std::make_unique<Node>("root"));
    int processed = 0;
    Counter* c = root->make_child<Counter>(&processed);
    Node* grandchild = c->make_child<Node>("leaf");
    Handle<Counter> h(c);
    Handle<Node> hg(grandchild);
    tree.step(0.016);
    EXPECT_EQ(processed, 1);
    c->queue_free();
    EXPECT_FALSE(h) << "a marked node must not be handed out";
    EXPECT_FALSE(hg) << "nor may its children";
    EXPECT_NE(h.get_even_if_marked(), nullptr) << "but it lives until the end of the frame";
    tree.step(0.016);
    EXPECT_EQ(processed, 1) << "marked nodes are not processed";
    EXPECT_EQ(h.get_even_if_marked(), nullptr);
    EXPECT_EQ(hg.get_even_if_marked(), nullptr);
    EXPECT_EQ(root->child_count(), 0u);
}

TEST(SceneTree, AHandleNeverFindsANewNodeInItsOldNodesSlot) {
    Handle<Node> old;
    {
        Node gone("gone");
        old = &gone;
        EXPECT_TRUE(old);
    }
    // Were a handle only a slot number, `old` would now find this node. The ids must differ
    // whether or not the slot is reused.
    Node next("next"); // likely takes the freed slot
    EXPECT_FALSE(old);
    EXPECT_EQ(old.get_even_if_marked(), nullptr);
    EXPECT_TRUE(Handle<Node>(&next));
    EXPECT_NE(Handle<Node>(&next).id(), old.id());
}

// No tree runs here, so marked nodes are not freed and the raw pointers stay good throughout.
TEST(SceneTree, MarkingFollowsTheSubtreeAsItIsBuiltAndTakenApart) {
    Node parent("parent");
    Node* child = parent.make_child<Node>("child");
    parent.queue_free();
    Node* late = child->make_child<Node>("late"); // added under a marked ancestor
    EXPECT_FALSE(Handle<Node>(late));
    // The child was covered only by its parent's mark, so detaching it makes it and `late`
    // available again. `taken` owns both until the test ends.
    std::unique_ptr<Node> taken = parent.detach_child(child);
    EXPECT_TRUE(Handle<Node>(child)) << "out from under the marked parent";
    EXPECT_TRUE(Handle<Node>(late));
    late->queue_free();
    EXPECT_TRUE(Handle<Node>(child)) << "a marked child leaves its parent as it was";
    EXPECT_FALSE(Handle<Node>(late));
}

TEST(SceneTree, ChildrenAddedDuringTheStepAreSafe) {
    struct Spawner : Node {
        void process(double) override {
            // Adds to the child list while the tree is stepping, which may move the list's
            // storage. One child a step reaches 50 at step 50, and the last ten steps add none.
            if (child_count() < 50) make_child<Node>();
        }
    };
    SceneTree tree;
    Node* root = tree.set_root(std::make_unique<Spawner>());
    for (int i = 0; i < 60; ++i) tree.step(0.016);
    EXPECT_EQ(root->child_count(), 50u);
}

TEST(SceneTree, CoroutinesResumeOnLaterFramesAndReturnValues) {
    SceneTree tree;
    tree.set_root(std::make_unique<Node>());
    int done = 0, answer = 0;
    tree.start(wait_frames(tree, 2, &done));
    tree.start(await_answer(tree, &answer));
    EXPECT_EQ(done, 0);
    tree.step(0.016);
    EXPECT_EQ(done, 0);
    // One step is enough for both coroutines: the outer one goes on in the same frame in which the
    // inner one returns.
    EXPECT_EQ(answer, 42);
    tree.step(0.016);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tree.waiting_task_count(), 0u);
    // A coroutine still suspended when the tree goes is destroyed with it (the sanitizers watch).
    tree.start(wait_frames(tree, 100, &done));
}

// The first tween lasts 1.5 s: the two parallel properties take as long as the slower one, 1 s,
// then comes the 0.5 s interval and the callback. The counts of 30, 85 and 95 frames fall at 0.5,
// 1.42 and 1.58 s, so rounding in the sum of 1/60 steps cannot move the callback across a check.
TEST(Tween, SequenceParallelIntervalCallbackAndLoops) {
    SceneTree tree;
    auto* item = tree.set_root(std::make_unique<CanvasItem>());
    int calls = 0;
    auto tw = item->create_tween();
    tw->tween_property(item, &CanvasItem::rotation, 1.0, 0.5);
    tw->parallel().tween_property(item, &CanvasItem::position, Vec2{100, 0}, 1.0);
    tw->tween_interval(0.5);
    tw->tween_callback([&] { ++calls; });
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 60);
    EXPECT_NEAR(item->rotation, 1.0, 1e-9);
    EXPECT_NEAR(item->position.x, 50, 1e-6);
    for (int i = 0; i < 55; ++i) tree.step(1.0 / 60);
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 10; ++i) tree.step(1.0 / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tw->is_running());

    // A property step starts from the value at the moment the step starts.
    item->position = {0, 0};
    auto seq = item->create_tween();
    seq->tween_interval(0.1);
    seq->tween_property(item, &CanvasItem::position, Vec2{10, 0}, 0.1);
    tree.step(0.05);
    // Moved while the interval still runs. The property step then goes from 5 to 10 and stands at
    // 7.5 halfway; a start value taken at creation would give 5.
    item->position = {5, 0};
    tree.step(0.05);
    tree.step(0.05);
    EXPECT_NEAR(item->position.x, 7.5, 1e-6);

    auto loop = item->create_tween();
    loop->set_loops(3);
    loop->tween_callback([&] { ++calls; });
    loop->tween_interval(0.1);
    for (int i = 0; i < 40; ++i) tree.step(1.0 / 60);
    // One call from the first tween and three from the loop. The 40 frames last 0.67 s against 0.3
    // s for three passes, so a loop that did not stop would count higher.
    EXPECT_EQ(calls, 4);
}

TEST(Tween, DiesWithItsNodeAndIsScaledByTheGlobalTimeScale) {
    SceneTree tree;
    Node* root = tree.set_root(std::make_unique<Node>());
    auto* a = root->make_child<CanvasItem>();
    auto* b = root->make_child<CanvasItem>();
    auto ta = a->create_tween();
    ta->tween_property(a, &CanvasItem::rotation, 1.0, 1.0);
    auto tb = b->create_tween();
    tb->tween_property(b, &CanvasItem::rotation, 1.0, 1.0);
    a->queue_free();
    tree.time_scale = 0.5;
    // One real second is half a second of tween time, hence 0.5 for `b`. The tween of `a` leaves
    // the tree in this same step, so one is left to count.
    tree.step(1.0);
    EXPECT_FALSE(ta->is_running());
    EXPECT_NEAR(b->rotation, 0.5, 1e-9);
    EXPECT_EQ(tree.tween_count(), 1u);
}

TEST(Tween, APausedSubtreeStandsStillAndGoesOnFromWhereItStood) {
    SceneTree tree;
    Node* root = tree.set_root(std::make_unique<Node>());
    auto* held = root->make_child<CanvasItem>();
    auto* inner = held->make_child<CanvasItem>();
    auto* free_one = root->make_child<CanvasItem>();
    int processed = 0;
    held->make_child<Counter>(&processed);
    // Neither tween is on the node that gets paused: `inner` must be held through its parent,
    // while `free_one` shows that time goes on elsewhere.
    for (CanvasItem* n : {inner, free_one}) n->create_tween()->tween_property(n, &CanvasItem::rotation, 1.0, 1.0);
    tree.step(0.25);
    held->paused = true;
    tree.step(0.5);
    EXPECT_NEAR(inner->rotation, 0.25, 1e-9) << "held with its paused ancestor";
    EXPECT_NEAR(free_one->rotation, 0.75, 1e-9);
    EXPECT_EQ(processed, 1);
    held->paused = false;
    tree.step(0.5);
    // 0.25 before the pause plus 0.5 after it; making up for the paused time would have reached 1.
    EXPECT_NEAR(inner->rotation, 0.75, 1e-9);
    EXPECT_EQ(processed, 2);
}

TEST(Easing, EndsAreFixedAndCurvesBend) {
    for (auto t : {Trans::SINE, Trans::QUAD, Trans::CUBIC, Trans::EXPO, Trans::BACK, Trans::BOUNCE, Trans::ELASTIC})
        for (auto e : {Ease::IN, Ease::OUT, Ease::IN_OUT, Ease::OUT_IN}) {
            // The tolerance leaves room for curves that only come close to their ends: the usual
            // exponential 2^(10(t - 1)) is about 0.00098 at 0.
            EXPECT_NEAR(ease_value(t, e, 0), 0, 1e-3);
            EXPECT_NEAR(ease_value(t, e, 1), 1, 1e-3);
        }
    EXPECT_LT(ease_value(Trans::QUAD, Ease::IN, 0.5), 0.5);
    EXPECT_GT(ease_value(Trans::QUAD, Ease::OUT, 0.5), 0.5);
}

// A road tile's picture is 7 MB: a sprite given another one lets it go at once, though the
// recording that drew it would otherwise stay until the sprite is drawn again (never, off screen).
TEST(Sprite, ANewPictureLetsTheOldOneGoBeforeTheSpriteIsDrawnAgain) {
    Sprite sprite;
    auto old_picture = Texture::from_image(Image(8, 8));
    std::weak_ptr<Texture> old = old_picture;
    // Moved in, so the test keeps no share of its own and `old` expires as soon as the sprite and
    // its recording both let go.
    sprite.set_texture(std::move(old_picture));
    // Makes the recording that holds the first picture; without it the expiry check below would
    // not cover the recording's share.
    ASSERT_EQ(sprite.draw_list().batches.size(), 1u);
    const auto picture = Texture::from_image(Image(4, 4));
    sprite.set_texture(picture);
    EXPECT_TRUE(old.expired());
    ASSERT_EQ(sprite.draw_list().batches.size(), 1u);
    EXPECT_EQ(sprite.draw_list().batches[0].texture, picture);
    // Read after draw_list, when the recording is up to date, so the one further redraw can come
    // only from setting the same picture again.
    const size_t redraws = sprite.redraw_count();
    sprite.set_texture(picture); // the same one: recorded again all the same
    sprite.draw_list();
    EXPECT_EQ(sprite.redraw_count(), redraws + 1);
}
