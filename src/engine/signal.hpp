// Typed notifications with any number of listeners.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args> class Signal {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for disconnect().
    int connect(Listener fn) {
        listeners_.push_back({++next_id_, std::move(fn)});
        return next_id_;
    }
    void disconnect(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void disconnect_all() { listeners_.clear(); }
    size_t listener_count() const { return listeners_.size(); }

    // Listeners may connect or disconnect while the signal is being emitted: the emit works on a copy.
    void emit(Args... args) const {
        auto copy = listeners_;
        for (auto& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int next_id_ = 0;
};

} // namespace eng
