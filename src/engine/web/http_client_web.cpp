// HTTP in the browser: emscripten_fetch (the page's XMLHttpRequest), started and answered on the
// main thread. Callbacks only note the outcome; poll() hands it out, as the desktop's client does,
// so listeners hear of replies at the same point of the frame. A cancelled transfer is left to
// finish on its own (its time-out bounds that) and frees itself: closing a fetch in flight does
// not stop it in this toolchain, and its reply would land in freed memory.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <optional>

#include "engine/http_client.hpp"

namespace eng {

namespace {

// The browser speaks TLS itself: a page served over https reaches its board over https.
bool is_web_url(const std::string& url) {
    auto starts = [&url](const char* scheme) {
        const size_t n = std::strlen(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

} // namespace

struct HttpClient::Transfer {
    HttpClient* client = nullptr; // null once cancelled: the transfer frees itself when it ends
    Id id = 0;
    emscripten_fetch_t* fetch = nullptr;
    std::string body;
    std::vector<std::string> header_text;
    std::vector<const char*> headers;
    size_t max_reply = 0;
    bool ended = false;
    HttpReply reply;
    Done done;
    std::function<std::string(const std::string&)> for_recordings;
    std::optional<HttpReply> fed; // Source::RECORDING: the reply it is to get

    static void finished(emscripten_fetch_t* f) {
        auto* t = static_cast<Transfer*>(f->userData);
        t->reply.started = true;
        // A status of 0 is no reply at all (no connection, refused, timed out).
        if (f->status != 0) {
            if (f->numBytes > uint64_t(t->max_reply)) {
                t->reply.error = "reply too long";
            } else {
                t->reply.transferred = true;
                t->reply.status = f->status;
                t->reply.body.assign(f->data, size_t(f->numBytes));
            }
        } else {
            t->reply.error = f->statusText[0] ? f->statusText : "no reply";
        }
        t->ended = true;
        emscripten_fetch_close(f);
        t->fetch = nullptr;
        if (!t->client) delete t;
    }
    static void progress(emscripten_fetch_t* f) {
        // A reply announced or arriving longer than allowed is not read to its end: the request
        // is aborted (this toolchain's emscripten_fetch_close would not stop it, and would leave
        // its reply to land in freed memory). No callback follows an abort; the small record of
        // the fetch is left behind.
        auto* t = static_cast<Transfer*>(f->userData);
        if (t->ended) return;
        if (f->totalBytes <= uint64_t(t->max_reply) && f->dataOffset + f->numBytes <= uint64_t(t->max_reply)) return;
        MAIN_THREAD_EM_ASM(
            {
                var xhr = Fetch.xhrs[$0 - 1];
                if (xhr) xhr.abort();
            },
            f->id);
        t->reply.started = true;
        t->reply.error = "reply too long";
        t->ended = true;
        t->fetch = nullptr;
        if (!t->client) delete t;
    }
};

HttpClient::HttpClient(Source source) : source_(source) {}

HttpClient::~HttpClient() { cancel_all(); }

HttpClient::Id HttpClient::start(const HttpRequest& request, Done done) {
    if (!is_web_url(request.url) || request.method.size() >= 32) return 0;
    auto t = std::make_unique<Transfer>();
    t->client = this;
    t->body = request.body;
    t->max_reply = std::min(request.max_reply_bytes, MAX_REPLY_BYTES);
    t->done = std::move(done);
    t->for_recordings = request.for_recordings;
    if (source_ == Source::RECORDING) {
        // Waits for its recorded reply; the request itself goes nowhere.
        t->ended = true; // nothing in flight to outlive the client
        t->id = ++next_id_;
        const Id id = t->id;
        transfers_.emplace(id, std::move(t));
        return id;
    }
    for (const std::string& h : request.headers) {
        const auto colon = h.find(':');
        if (colon == std::string::npos) continue;
        t->header_text.push_back(h.substr(0, colon));
        const auto value = h.find_first_not_of(' ', colon + 1);
        t->header_text.push_back(value == std::string::npos ? "" : h.substr(value));
    }
    for (const std::string& h : t->header_text) t->headers.push_back(h.c_str());
    t->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = uint32_t(std::max(1.0, request.timeout * 1000.0));
    attr.requestHeaders = t->headers.data();
    if (!t->body.empty()) {
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    attr.userData = t.get();
    attr.onsuccess = &Transfer::finished;
    attr.onerror = &Transfer::finished;
    attr.onprogress = &Transfer::progress;
    t->fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!t->fetch) return 0;
    // Numbered once it is surely under way, so the numbers count the requests started, in a
    // recording and in its replay alike.
    t->id = ++next_id_;
    const Id id = t->id;
    transfers_.emplace(id, std::move(t));
    return id;
}

void HttpClient::_remove(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer* t = it->second.release();
    transfers_.erase(it);
    if (t->ended) delete t;
    else t->client = nullptr; // ends on its own, within its time-out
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
    if (source_ != Source::RECORDING || it == transfers_.end() || it->second->fed) return;
    Transfer& t = *it->second;
    if (reply.body.size() > t.max_reply) reply = {.started = true, .error = "reply too long"};
    t.fed = std::move(reply);
    fed_.push_back(id);
}

void HttpClient::poll() {
    std::vector<Delivery> ended;
    if (source_ == Source::RECORDING) {
        for (const Id id : fed_) {
            auto it = transfers_.find(id);
            if (it == transfers_.end()) continue; // cancelled since
            ended.push_back({id, std::move(it->second->done), std::move(*it->second->fed)});
            _remove(id);
        }
        fed_.clear();
        _deliver(std::move(ended));
        return;
    }
    // Ended transfers leave the client before anyone hears of them, so a listener may start or
    // cancel requests freely.
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if (!it->second->ended) {
            ++it;
            continue;
        }
        Delivery d;
        d.id = it->first;
        d.done = std::move(it->second->done);
        d.reply = std::move(it->second->reply);
        if (tap_) {
            HttpReply kept = d.reply;
            if (it->second->for_recordings && kept.transferred) kept.body = it->second->for_recordings(kept.body);
            tap_(d.id, kept);
        }
        it = transfers_.erase(it);
        ended.push_back(std::move(d));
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
