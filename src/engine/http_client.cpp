// The client's own rules, the same on every platform: numbering, cancelling, the reply tap, feeding
// a replay its recorded replies, and handing replies out from poll(). How a request travels and
// its reply comes back is the transport's (http_transport.cpp, web/http_transport_web.cpp).
#include "engine/http_client.hpp"

#include <algorithm>
#include <utility>

namespace eng {

HttpClient::HttpClient(Source source) : source_(source) {
    if (source_ == Source::NETWORK) _open_transport(); // a replay has no network to talk to
}

HttpClient::~HttpClient() {
    cancel_all();
    _close_transport();
}

HttpClient::Id HttpClient::start(const HttpRequest& request, Done done) {
    if (!_sendable(request)) return 0;
    Transfer t;
    t.max_reply = std::min(request.max_reply_bytes, MAX_REPLY_BYTES);
    t.done = std::move(done);
    t.for_recordings = request.for_recordings;
    // A replay's request waits for its recorded reply and goes nowhere. Either is numbered once it
    // is surely under way, so the numbers count the requests started, in a recording and in its
    // replay alike.
    if (source_ == Source::NETWORK && !(t.wire = _send(request, next_id_ + 1, t.max_reply))) return 0;
    const Id id = ++next_id_;
    transfers_.emplace(id, std::move(t));
    return id;
}

void HttpClient::_remove(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Wire* wire = std::exchange(it->second.wire, nullptr);
    transfers_.erase(it);
    if (wire) _drop(wire);
}

void HttpClient::cancel(Id id) {
    _remove(id);
    for (auto& d : delivering_)
        if (d.id == id) d.done = nullptr;
}

void HttpClient::cancel_all() {
    while (!transfers_.empty()) _remove(transfers_.begin()->first);
    for (auto& d : delivering_) d.done = nullptr;
}

void HttpClient::feed(Id id, HttpReply reply) {
    auto it = transfers_.find(id);
    if (source_ != Source::RECORDING || it == transfers_.end() || it->second.fed) return;
    Transfer& t = it->second;
    if (reply.body.size() > t.max_reply) reply = {.started = true, .error = "reply too long"};
    t.fed = std::move(reply);
    fed_.push_back(id);
}

void HttpClient::poll() {
    // Ended transfers leave the client before anyone hears of them, so a listener may start or
    // cancel requests freely.
    std::vector<Delivery> ended;
    if (source_ == Source::RECORDING) {
        for (const Id id : fed_) {
            auto it = transfers_.find(id);
            if (it == transfers_.end()) continue; // cancelled since
            ended.push_back({id, std::move(it->second.done), std::move(*it->second.fed)});
            _remove(id);
        }
        fed_.clear();
    } else if (!transfers_.empty()) {
        for (Ended& e : _transport_ended()) {
            auto it = transfers_.find(e.id);
            if (it == transfers_.end()) continue;
            if (tap_) {
                HttpReply kept = e.reply;
                if (it->second.for_recordings && kept.transferred) kept.body = it->second.for_recordings(kept.body);
                tap_(e.id, kept);
            }
            ended.push_back({e.id, std::move(it->second.done), std::move(e.reply)});
            _remove(e.id);
        }
    }
    _deliver(std::move(ended));
}

void HttpClient::_deliver(std::vector<Delivery> ended) {
    if (ended.empty()) return;
    delivering_ = std::move(ended);
    for (size_t i = 0; i < delivering_.size(); ++i) {
        Done done = std::move(delivering_[i].done);
        const HttpReply reply = std::move(delivering_[i].reply);
        if (done) done(reply);
    }
    delivering_.clear();
}

} // namespace eng
