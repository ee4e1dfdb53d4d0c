/*
 * Turns elapsed time into eased values and plays groups of tweeners one after another. The builder
 * methods file tweeners into steps, each a group that runs together, and advance() feeds a frame's
 * time to the current step. A tweener answers with a negative number while it still runs, or with
 * the time it did not need; advance() passes that remainder to the next step within the same call,
 * so step boundaries need not fall on frame boundaries. Delays, pausing and loops are handled in
 * advance(), not in the tweeners.
 */
#include "engine/tween.hpp"

#include <atomic>

namespace eng {

namespace {
size_t tween_count = 0;

double ease_in(Trans t, double x) {
    switch (t) {
    case Trans::LINEAR: return x;
    // Eased values move things the ride depends on (the rider between lanes): maths of our own.
    case Trans::SINE: return 1 - det::cos(x * PI / 2);
    case Trans::QUAD: return x * x;
    case Trans::CUBIC: return x * x * x;
    case Trans::QUART: return x * x * x * x;
    case Trans::QUINT: return x * x * x * x * x;
    // 2^-10 is about 0.001 rather than 0, so the start is pinned to exactly 0.
    case Trans::EXPO: return x <= 0 ? 0 : det::pow(2.0, 10 * x - 10);
    case Trans::CIRC: return 1 - std::sqrt(std::max(0.0, 1 - x * x));
    // Dips below 0 before rising: x = 0.5 gives about 0.338 - 0.425 = -0.088, so an eased fraction
    // may leave 0..1.
    case Trans::BACK: {
        const double c1 = 1.70158, c3 = c1 + 1;
        return c3 * x * x * x - c1 * x * x;
    }
    case Trans::ELASTIC: {
        if (x <= 0 || x >= 1) return x;
        return -det::pow(2.0, 10 * x - 10) * det::sin((x * 10 - 10.75) * (2 * PI / 3));
    }
    // The pieces describe a bounce at the end of the movement; mirroring both axes turns it into
    // the ease-in form.
    case Trans::BOUNCE: {
        auto out = [](double v) {
            const double n1 = 7.5625, d1 = 2.75;
            if (v < 1 / d1) return n1 * v * v;
            if (v < 2 / d1) {
                v -= 1.5 / d1;
                return n1 * v * v + 0.75;
            }
            if (v < 2.5 / d1) {
                v -= 2.25 / d1;
                return n1 * v * v + 0.9375;
            }
            v -= 2.625 / d1;
            return n1 * v * v + 0.984375;
        };
        return 1 - out(1 - x);
    }
    }
    return x;
}
} // namespace

// Builds the four modes from the ease-in curve by mirroring and halving. With QUAD at t = 0.25, IN
// gives 0.0625, OUT 1 - 0.5625 = 0.4375, IN_OUT 0.25 / 2 = 0.125 and OUT_IN (1 - 0.25) / 2 =
// 0.375.
double ease_value(Trans trans, Ease ease, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (trans == Trans::LINEAR) return t;
    switch (ease) {
    case Ease::IN: return ease_in(trans, t);
    case Ease::OUT: return 1 - ease_in(trans, 1 - t);
    case Ease::IN_OUT: return t < 0.5 ? ease_in(trans, 2 * t) / 2 : 1 - ease_in(trans, 2 - 2 * t) / 2;
    case Ease::OUT_IN: return t < 0.5 ? (1 - ease_in(trans, 1 - 2 * t)) / 2 : 0.5 + ease_in(trans, 2 * t - 1) / 2;
    }
    return t;
}

PropertyTweener::PropertyTweener(Handle<Node> target, Apply apply, Capture capture, double duration)
    : target_(target), apply_(std::move(apply)), capture_(std::move(capture)), duration_(std::max(0.0, duration)),
      has_target_(target.id() != 0) {}

void PropertyTweener::start() {
    time_ = 0.0;
    if (capture_) capture_(has_target_ ? target_.get_even_if_marked() : nullptr);
}

double PropertyTweener::step(double dt) {
    Node* target = has_target_ ? target_.get_even_if_marked() : nullptr;
    if (has_target_ && !target) return dt; // its node is gone: done
    time_ += dt;
    double f = duration_ <= 0 ? 1.0 : std::min(1.0, time_ / duration_);
    apply_(target, ease_value(trans_, ease_, f));
    // Landing exactly on the duration returns 0, which counts as finished.
    return time_ - duration_ >= 0 ? time_ - duration_ : -1.0;
}

namespace {
class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double d) : duration_(d) {}
    void start() override { time_ = 0; }
    double step(double dt) override {
        time_ += dt;
        return time_ >= duration_ ? time_ - duration_ : -1.0;
    }

private:
    double duration_, time_ = 0;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    double step(double dt) override {
        if (fn_) fn_();
        return dt;
    }

private:
    std::function<void()> fn_;
};
} // namespace

Tween::Tween(Node* owner) : owner_(owner) { ++tween_count; }
Tween::~Tween() { --tween_count; }
size_t Tween::live_count() { return tween_count; }

void Tween::_add_plain(std::unique_ptr<Tweener> t) {
    // With no step yet there is nothing to join, so the first tweener opens a step even after
    // parallel().
    bool join = !steps_.empty() && (parallel_next_ || parallel_all_);
    parallel_next_ = false;
    if (!join) steps_.emplace_back();
    steps_.back().push_back(std::move(t));
}

PropertyTweener& Tween::_add(std::unique_ptr<PropertyTweener> t) {
    // Taken before the move: the tweener keeps its heap address, so callers can go on configuring
    // it.
    PropertyTweener& ref = *t;
    _add_plain(std::move(t));
    return ref;
}

PropertyTweener& Tween::tween_method(std::function<void(double)> fn, double from, double to, double duration) {
    auto apply = [fn = std::move(fn), from, to](Node*, double f) { fn(from + (to - from) * f); };
    auto& tw = _add(std::make_unique<PropertyTweener>(Handle<Node>(), apply, nullptr, duration));
    tw.set_trans(default_trans_).set_ease(default_ease_);
    return tw;
}

Tween& Tween::tween_interval(double seconds) {
    _add_plain(std::make_unique<IntervalTweener>(seconds));
    return *this;
}

Tween& Tween::tween_callback(std::function<void()> fn) {
    _add_plain(std::make_unique<CallbackTweener>(std::move(fn)));
    return *this;
}

Tween& Tween::parallel() {
    parallel_next_ = true;
    return *this;
}
Tween& Tween::set_parallel(bool on) {
    parallel_all_ = on;
    return *this;
}
Tween& Tween::chain() {
    parallel_all_ = false;
    parallel_next_ = false;
    return *this;
}
Tween& Tween::set_loops(int loops) {
    loops_ = loops;
    return *this;
}

void Tween::kill() { dead_ = true; }

bool Tween::advance(double dt) {
    if (dead_ || finished_) return false;
    if (owner_.id() != 0 && !owner_.get()) {
        dead_ = true;
        return false;
    }
    if (Node* owner = owner_.get(); owner && owner->is_paused()) return true;
    // Guard against a zero-length endless loop spinning forever in one frame.
    int guard = 0;
    while (current_ < steps_.size()) {
        auto& step = steps_[current_];
        if (!step_started_) {
            step_started_ = true;
            step_times_.assign(step.size(), 0.0);
            // A delay is held as negative time, read only when the step begins, so set_delay()
            // works after the tweener was added.
            for (size_t i = 0; i < step.size(); ++i) step_times_[i] = -step[i]->delay;
        }
        double leftover = dt; // the smallest time left over among the step's tweeners
        bool all_done = true;
        for (size_t i = 0; i < step.size(); ++i) {
            if (step_times_[i] == INFINITY) continue; // finished earlier
            double before = step_times_[i];
            step_times_[i] += dt;
            if (step_times_[i] < 0) {
                all_done = false;
                continue;
            } // still in its delay
            // Only the part of dt past the delay counts: with 0.3 left to wait and dt = 0.5, the
            // tweener gets 0.2.
            double local = before < 0 ? step_times_[i] : dt;
            if (before <= 0) step[i]->start();
            double left = step[i]->step(local);
            // The tweener may have run a callback that called kill(); then no other member runs
            // and finished is not emitted.
            if (dead_) return false;
            if (left < 0) {
                all_done = false;
                continue;
            }
            step_times_[i] = INFINITY;
            // The slowest member decides what is carried over: leftovers of 0.3 and 0.1 pass on
            // 0.1.
            leftover = std::min(leftover, left);
        }
        if (!all_done) return true;
        ++current_;
        step_started_ = false;
        dt = std::max(0.0, leftover);
        if (current_ >= steps_.size()) {
            ++loops_done_;
            if (loops_ == 0 || loops_done_ < loops_) {
                current_ = 0;
                if (++guard > 1000) return true;
                continue;
            }
        }
    }
    // Set before the signal, so a listener sees is_running() as false and a nested advance()
    // returns at once.
    finished_ = true;
    finished.emit();
    return false;
}

} // namespace eng
