// Property animations: sequential steps, parallel steps, intervals, callbacks, loops and easing.
// A tween is bound to a node and stops when that node goes; each property step starts from the
// property's value at the moment the step starts (unless from() is given).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/math.hpp"
#include "engine/node.hpp"
#include "engine/signal.hpp"

namespace eng {

enum class Trans { LINEAR, SINE, QUAD, CUBIC, QUART, QUINT, EXPO, CIRC, BACK, ELASTIC, BOUNCE };
enum class Ease { IN, OUT, IN_OUT, OUT_IN };

double ease_value(Trans trans, Ease ease, double t);

class Tweener {
public:
    virtual ~Tweener() = default;
    virtual void start() {}
    // Advances by dt; returns the time left over once finished (negative while still running).
    virtual double step(double dt) = 0;
    double delay = 0.0;
};

class PropertyTweener : public Tweener {
public:
    // Both are handed the target as looked up for the step (nullptr without a target).
    using Apply = std::function<void(Node*, double)>; // applies the eased fraction 0..1
    using Capture = std::function<void(Node*)>;       // reads the start value
    PropertyTweener(Handle<Node> target, Apply apply, Capture capture, double duration);
    PropertyTweener& set_trans(Trans t) {
        trans_ = t;
        return *this;
    }
    PropertyTweener& set_ease(Ease e) {
        ease_ = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        delay = d;
        return *this;
    }
    void start() override;
    double step(double dt) override;

private:
    Handle<Node> target_;
    Apply apply_;
    Capture capture_;
    double duration_, time_ = 0.0;
    Trans trans_ = Trans::LINEAR;
    Ease ease_ = Ease::IN_OUT;
    bool has_target_;

    friend class Tween;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    explicit Tween(Node* owner);
    ~Tween();

    // Animates a public field of a node (double, Vec2 or Color) to `to` over `duration` seconds.
    template <class N, class M, class T>
    PropertyTweener& tween_property(N* node, T M::*member, std::type_identity_t<T> to, double duration) {
        static_assert(std::is_base_of_v<M, N> && std::is_base_of_v<Node, N>);
        auto from = std::make_shared<T>();
        auto target = std::make_shared<T>(to);
        auto capture = [member, from](Node* n) {
            if (n) *from = static_cast<M*>(static_cast<N*>(n))->*member;
        };
        auto apply = [member, from, target](Node* n, double f) {
            if (n) static_cast<M*>(static_cast<N*>(n))->*member = _mix(*from, *target, f);
        };
        auto& tw = _add(std::make_unique<PropertyTweener>(Handle<Node>(node), apply, capture, duration));
        tw.set_trans(default_trans_).set_ease(default_ease_);
        return tw;
    }
    // Same, but starting from a fixed value rather than the value at the step's start.
    template <class N, class M, class T>
    PropertyTweener& tween_property_from(N* node, T M::*member, std::type_identity_t<T> from_value,
                                         std::type_identity_t<T> to, double duration) {
        static_assert(std::is_base_of_v<M, N> && std::is_base_of_v<Node, N>);
        auto apply = [member, from_value, to](Node* n, double f) {
            if (n) static_cast<M*>(static_cast<N*>(n))->*member = _mix(from_value, to, f);
        };
        auto& tw = _add(std::make_unique<PropertyTweener>(Handle<Node>(node), apply, nullptr, duration));
        tw.set_trans(default_trans_).set_ease(default_ease_);
        return tw;
    }
    // Calls fn with a value going from `from` to `to`.
    PropertyTweener& tween_method(std::function<void(double)> fn, double from, double to, double duration);
    Tween& tween_interval(double seconds);
    Tween& tween_callback(std::function<void()> fn);

    // The next step runs together with the previous one.
    Tween& parallel();
    // From now on every step runs together with the previous one (until chain()).
    Tween& set_parallel(bool on = true);
    Tween& chain();
    // Repeats the whole sequence; 0 repeats forever.
    Tween& set_loops(int loops = 0);
    Tween& set_trans(Trans t) {
        default_trans_ = t;
        return *this;
    }
    Tween& set_ease(Ease e) {
        default_ease_ = e;
        return *this;
    }

    void kill();
    bool is_valid() const { return !dead_; }
    bool is_running() const { return !dead_ && !finished_; }

    Signal<> finished;

    // Advances the tween; returns false once it is done (finished, killed, or its node gone).
    bool advance(double dt);

    static size_t live_count();

private:
    static double _mix(double a, double b, double f) { return a + (b - a) * f; }
    static Vec2 _mix(Vec2 a, Vec2 b, double f) { return lerp(a, b, f); }
    static Color _mix(const Color& a, const Color& b, double f) { return a.lerp(b, f); }
    PropertyTweener& _add(std::unique_ptr<PropertyTweener> t);
    void _add_plain(std::unique_ptr<Tweener> t);

    Handle<Node> owner_;
    std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
    size_t current_ = 0;
    bool step_started_ = false;
    bool parallel_next_ = false, parallel_all_ = false;
    int loops_ = 1, loops_done_ = 0;
    bool dead_ = false, finished_ = false;
    Trans default_trans_ = Trans::LINEAR;
    Ease default_ease_ = Ease::IN_OUT;
    std::vector<double> step_times_;
};

using TweenRef = std::shared_ptr<Tween>;

} // namespace eng
