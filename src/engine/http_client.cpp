// libcurl's multi interface with no waiting anywhere: curl_multi_perform only moves sockets that
// are ready, name lookups run on curl's resolver thread, and a handle dropped mid-lookup leaves
// that thread behind (CURLOPT_QUICK_EXIT) instead of joining it.
#include "engine/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <mutex>
#include <optional>

#include "engine/log.hpp"

namespace eng {

namespace {

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!info || !(info->features & CURL_VERSION_ASYNCHDNS))
            log_warning("libcurl senza risoluzione asincrona dei nomi: un indirizzo per nome può fermare i fotogrammi");
    });
}

bool is_plain_http(const std::string& url) {
    static constexpr char SCHEME[] = "http://";
    if (url.size() <= sizeof SCHEME - 1) return false;
    for (size_t i = 0; i < sizeof SCHEME - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != SCHEME[i]) return false;
    return true;
}

} // namespace

struct HttpClient::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_body;
    std::string reply_body;
    size_t max_reply = 0;
    bool overflow = false;
    char error[CURL_ERROR_SIZE] = {0};
    Done done;
    std::function<std::string(const std::string&)> for_recordings;
    std::optional<HttpReply> fed; // Source::RECORDING: the reply it is to get

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (t->reply_body.size() + n > t->max_reply) {
            t->overflow = true;
            return 0; // ends the transfer as failed
        }
        t->reply_body.append(data, n);
        return n;
    }
};

HttpClient::HttpClient(Source source) : source_(source) {
    if (source_ == Source::RECORDING) return; // no network to talk to
    init_curl_once();
    multi_ = curl_multi_init();
    if (!multi_) log_warning("HTTP non disponibile: curl_multi_init non riuscito");
}

HttpClient::~HttpClient() {
    cancel_all();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient::Id HttpClient::start(const HttpRequest& request, Done done) {
    if (!is_plain_http(request.url)) return 0;
    auto t = std::make_unique<Transfer>();
    t->max_reply = std::min(request.max_reply_bytes, MAX_REPLY_BYTES);
    t->done = std::move(done);
    t->for_recordings = request.for_recordings;
    if (source_ == Source::RECORDING) {
        // Waits for its recorded reply; the request itself goes nowhere.
        t->id = ++next_id_;
        const Id id = t->id;
        transfers_.emplace(id, std::move(t));
        return id;
    }
    if (!multi_) return 0;
    t->easy = curl_easy_init();
    if (!t->easy) return 0;
    t->request_body = request.body;
    for (const std::string& h : request.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*"); // the request goes where the URL says, nowhere else
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::max(1.0, request.timeout * 1000.0)));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(t->request_body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
    } else if (request.method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!t->request_body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(t->request_body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
        }
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) return 0;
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
    if (it->second->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    transfers_.erase(it);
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
    if (source_ == Source::RECORDING) {
        std::vector<Delivery> ended;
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
    if (!multi_ || transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    // Ended transfers leave the client before anyone hears of them, so a listener may start or
    // cancel requests freely.
    std::vector<Delivery> ended;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        Delivery d;
        d.id = t->id;
        d.done = std::move(t->done);
        d.reply.started = true;
        if (msg->data.result == CURLE_OK) {
            d.reply.transferred = true;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &d.reply.status);
            d.reply.body = std::move(t->reply_body);
        } else {
            d.reply.error = t->overflow   ? "reply too long"
                            : t->error[0] ? t->error
                                          : curl_easy_strerror(msg->data.result);
        }
        if (tap_) {
            HttpReply kept = d.reply;
            if (t->for_recordings && kept.transferred) kept.body = t->for_recordings(kept.body);
            tap_(d.id, kept);
        }
        _remove(t->id);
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
