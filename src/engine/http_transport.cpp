// How the desktop's requests travel: libcurl's multi interface with no waiting anywhere:
// curl_multi_perform only moves sockets that are ready, name lookups run on curl's resolver
// thread, and a handle dropped mid-lookup leaves that thread behind (CURLOPT_QUICK_EXIT) instead
// of joining it.
#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <mutex>

#include "engine/http_client.hpp"
#include "engine/log.hpp"

namespace eng {

namespace {

// Each opening of a transport comes through here, but the global set-up runs once per process,
// whichever thread arrives first; the others wait for it to finish.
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
    // tolower is undefined for negative values, so a byte above 127 must become unsigned first.
    for (size_t i = 0; i < sizeof SCHEME - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != SCHEME[i]) return false;
    return true;
}

} // namespace

// One request in flight. curl holds this object's address for the reply, the error text and the
// private pointer, so it must not move or be freed while the easy handle lives.
struct HttpClient::Wire {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_body;
    std::string reply_body;
    size_t max_reply = 0;
    bool overflow = false;
    char error[CURL_ERROR_SIZE] = {0};

    ~Wire() {
        // The easy handle goes first, because it still points at the header list.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    // curl calls this with each piece of the body and takes a return other than n as failure. With
    // a limit of 10 and 8 bytes held, a piece of 4 is refused whole: nothing is appended, and
    // overflow records the reason for _transport_ended.
    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* w = static_cast<Wire*>(self);
        const size_t n = size * count;
        if (w->reply_body.size() + n > w->max_reply) {
            w->overflow = true;
            return 0; // ends the transfer as failed
        }
        w->reply_body.append(data, n);
        return n;
    }
};

bool HttpClient::_sendable(const HttpRequest& request) { return is_plain_http(request.url); }

void HttpClient::_open_transport() {
    init_curl_once();
    // After a failure transport_ stays null; _send then returns nullptr and _transport_ended an
    // empty list.
    transport_ = curl_multi_init();
    if (!transport_) log_warning("HTTP non disponibile: curl_multi_init non riuscito");
}

void HttpClient::_close_transport() {
    if (transport_) curl_multi_cleanup(static_cast<CURLM*>(transport_));
    transport_ = nullptr;
}

// Returns a wire the caller owns and must hand back to _drop, or nullptr when nothing was started.
// Until the release at the end, an early return frees what was built.
HttpClient::Wire* HttpClient::_send(const HttpRequest& request, Id id, size_t max_reply) {
    if (!transport_) return nullptr;
    auto w = std::make_unique<Wire>();
    w->id = id;
    w->max_reply = max_reply;
    w->easy = curl_easy_init();
    if (!w->easy) return nullptr;
    // curl keeps a bare pointer to the body rather than copying it, so the wire holds its own copy
    // for as long as the transfer runs.
    w->request_body = request.body;
    for (const std::string& h : request.headers) w->headers = curl_slist_append(w->headers, h.c_str());
    CURL* e = w->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    // A redirect comes back as an ordinary reply with its 3xx status.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*"); // the request goes where the URL says, nowhere else
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    // curl reads 0 as no limit at all, hence the floor of 1 ms: a timeout of 0.25 becomes 250, and
    // 0 becomes 1.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::max(1.0, request.timeout * 1000.0)));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, w->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Wire::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, w.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, w->error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, w.get());
    if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // With the size given, curl does not look for a terminating zero, so a body may contain
        // zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(w->request_body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, w->request_body.data());
    } else if (request.method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!w->request_body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(w->request_body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, w->request_body.data());
        }
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(transport_), e) != CURLM_OK) return nullptr;
    return w.release();
}

// The handle must leave the multi handle before it is cleaned up, so this has to run before
// _close_transport. A transfer still under way is cut short.
void HttpClient::_drop(Wire* wire) {
    curl_multi_remove_handle(static_cast<CURLM*>(transport_), wire->easy);
    delete wire;
}

// Moves the transfers along and reports those that ended since the last call, so it must be called
// repeatedly for requests to progress. The wires are left alive: removing a handle inside the loop
// would invalidate the message being read.
std::vector<HttpClient::Ended> HttpClient::_transport_ended() {
    std::vector<Ended> ended;
    if (!transport_) return ended;
    auto* multi = static_cast<CURLM*>(transport_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Wire* w = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &w);
        if (!w) continue;
        Ended e;
        e.id = w->id;
        e.reply.started = true;
        // CURLE_OK means a reply arrived, not that the server agreed: a 404 is also transferred,
        // with status 404.
        if (msg->data.result == CURLE_OK) {
            e.reply.transferred = true;
            curl_easy_getinfo(w->easy, CURLINFO_RESPONSE_CODE, &e.reply.status);
            e.reply.body = std::move(w->reply_body);
        } else {
            // Overflow is tested first, since curl itself would only report a failed write; next
            // comes its detailed text, then the general one for the code.
            e.reply.error = w->overflow   ? "reply too long"
                            : w->error[0] ? w->error
                                          : curl_easy_strerror(msg->data.result);
        }
        ended.push_back(std::move(e));
    }
    return ended;
}

} // namespace eng
