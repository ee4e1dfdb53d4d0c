// How the browser's requests travel: emscripten_fetch (the page's XMLHttpRequest), started and
// answered on the main thread. Callbacks only note the outcome; poll() hands it out, as on the
// desktop, so listeners hear of replies at the same point of the frame. A cancelled transfer is
// left to finish on its own (its time-out bounds that) and frees itself: closing a fetch in flight
// does not stop it in this toolchain, and its reply would land in freed memory.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <emscripten.h>
#include <emscripten/fetch.h>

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

struct HttpClient::Wire {
    bool dropped = false; // the transfer frees itself when it ends
    emscripten_fetch_t* fetch = nullptr;
    std::string body;
    std::vector<std::string> header_text;
    std::vector<const char*> headers;
    size_t max_reply = 0;
    bool ended = false;
    HttpReply reply;

    static void finished(emscripten_fetch_t* f) {
        auto* w = static_cast<Wire*>(f->userData);
        w->reply.started = true;
        // A status of 0 is no reply at all (no connection, refused, timed out).
        if (f->status != 0) {
            if (f->numBytes > uint64_t(w->max_reply)) {
                w->reply.error = "reply too long";
            } else {
                w->reply.transferred = true;
                w->reply.status = f->status;
                w->reply.body.assign(f->data, size_t(f->numBytes));
            }
        } else {
            w->reply.error = f->statusText[0] ? f->statusText : "no reply";
        }
        w->ended = true;
        emscripten_fetch_close(f);
        w->fetch = nullptr;
        if (w->dropped) delete w;
    }
    static void progress(emscripten_fetch_t* f) {
        // A reply announced or arriving longer than allowed is not read to its end: the request
        // is aborted (this toolchain's emscripten_fetch_close would not stop it, and would leave
        // its reply to land in freed memory). No callback follows an abort; the small record of
        // the fetch is left behind.
        auto* w = static_cast<Wire*>(f->userData);
        if (w->ended) return;
        if (f->totalBytes <= uint64_t(w->max_reply) && f->dataOffset + f->numBytes <= uint64_t(w->max_reply)) return;
        MAIN_THREAD_EM_ASM(
            {
                var xhr = Fetch.xhrs[$0 - 1];
                if (xhr) xhr.abort();
            },
            f->id);
        w->reply.started = true;
        w->reply.error = "reply too long";
        w->ended = true;
        w->fetch = nullptr;
        if (w->dropped) delete w;
    }
};

bool HttpClient::_sendable(const HttpRequest& request) { return is_web_url(request.url) && request.method.size() < 32; }

void HttpClient::_open_transport() {}

void HttpClient::_close_transport() {}

HttpClient::Wire* HttpClient::_send(const HttpRequest& request, Id /*id*/, size_t max_reply) {
    auto w = std::make_unique<Wire>();
    w->body = request.body;
    w->max_reply = max_reply;
    for (const std::string& h : request.headers) {
        const auto colon = h.find(':');
        if (colon == std::string::npos) continue;
        w->header_text.push_back(h.substr(0, colon));
        const auto value = h.find_first_not_of(' ', colon + 1);
        w->header_text.push_back(value == std::string::npos ? "" : h.substr(value));
    }
    for (const std::string& h : w->header_text) w->headers.push_back(h.c_str());
    w->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = uint32_t(std::max(1.0, request.timeout * 1000.0));
    attr.requestHeaders = w->headers.data();
    if (!w->body.empty()) {
        attr.requestData = w->body.data();
        attr.requestDataSize = w->body.size();
    }
    attr.userData = w.get();
    attr.onsuccess = &Wire::finished;
    attr.onerror = &Wire::finished;
    attr.onprogress = &Wire::progress;
    w->fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!w->fetch) return nullptr;
    return w.release();
}

void HttpClient::_drop(Wire* wire) {
    if (wire->ended) delete wire;
    else wire->dropped = true; // ends on its own, within its time-out
}

std::vector<HttpClient::Ended> HttpClient::_transport_ended() {
    std::vector<Ended> ended;
    for (auto& [id, t] : transfers_)
        if (t.wire && t.wire->ended) ended.push_back({id, std::move(t.wire->reply)});
    return ended;
}

} // namespace eng
