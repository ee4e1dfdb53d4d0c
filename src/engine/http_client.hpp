// HTTP requests that never hold up a frame: libcurl's multi interface (in the browser, its fetch),
// driven by poll() once a frame on the main thread, which is also where every reply is delivered (a callback, or the
// coroutine awaiting it). Names are looked up on curl's resolver thread, and nothing in flight is
// waited for when the client goes: quitting is immediate whatever the network is doing.
// A replay's client sends nothing at all: its replies are the recorded ones, fed back in.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    double timeout = 8.0;             // seconds for the whole attempt, connection included
    size_t max_reply_bytes = 1 << 20; // a longer reply fails the transfer (at most MAX_REPLY_BYTES)
    // What a recording keeps of the reply's body (all of it when unset). A replay hands the caller
    // this in its place, so it must lead to the same steps: it may leave out a credential, never
    // what the caller decides by.
    std::function<std::string(const std::string&)> for_recordings;
};

struct HttpReply {
    bool started = false;     // false: the request could not even be started
    bool transferred = false; // the whole reply arrived (whatever its status)
    long status = 0;
    std::string body;
    std::string error; // why the transfer failed; empty when it did not
    bool ok() const { return transferred && status >= 200 && status <= 299; }
};

class HttpClient {
public:
    using Id = std::uint64_t;
    using Done = std::function<void(const HttpReply&)>;
    static constexpr size_t MAX_REPLY_BYTES = 1 << 20;

    enum class Source {
        NETWORK,   // requests go out; replies come from the servers
        RECORDING, // nothing goes out: every reply is one given to feed()
    };
    explicit HttpClient(Source source = Source::NETWORK);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Only plain http:// URLs are sent. Returns 0 (and never calls done) when the request cannot
    // be started; otherwise done is called from a later poll(), unless the request is cancelled.
    Id start(const HttpRequest& request, Done done);
    void cancel(Id id);
    void cancel_all();
    size_t in_flight() const { return transfers_.size(); }
    // Requests started so far (those that could not start do not count).
    std::uint64_t started_count() const { return next_id_; }

    // Moves every transfer on without waiting and delivers the ones that ended.
    void poll();

    // Shown every reply as it is handed out, before anyone gets it, with the number of its
    // request (1 for the first started) and its body as the request's for_recordings leaves it.
    void set_reply_tap(std::function<void(Id, const HttpReply&)> tap) { tap_ = std::move(tap); }
    // Source::RECORDING: the next poll() hands `reply` to request `id`. Nothing happens when that
    // request is not waiting (never started, cancelled, already answered).
    void feed(Id id, HttpReply reply);

    // auto f = client.fetch(request); co_await f; gives the HttpReply (started false when it could
    // not start). Destroying the awaiting coroutine cancels the request. Await a named Fetch, not
    // the temporary: GCC 12 destroys a co_await's temporaries twice when the coroutine is destroyed
    // while suspended on them (quitting with a request out).
    class Fetch {
    public:
        Fetch(HttpClient& client, HttpRequest request) : client_(&client), request_(std::move(request)) {}
        Fetch(const Fetch&) = delete;
        Fetch& operator=(const Fetch&) = delete;
        ~Fetch();
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        HttpReply await_resume() { return std::move(reply_); }

    private:
        HttpClient* client_;
        HttpRequest request_;
        HttpReply reply_;
        Id id_ = 0;
        bool done_ = false;
        std::coroutine_handle<> waiting_;
    };
    Fetch fetch(HttpRequest request) { return Fetch(*this, std::move(request)); }

private:
    // How bytes travel is the platform's (http_transport.cpp: libcurl; web/http_transport_web.cpp:
    // the browser's fetch); everything else, the recording's half included, is one for both
    // (http_client.cpp).
    struct Wire; // a request on its way, the platform's
    struct Transfer {
        Done done;
        std::function<std::string(const std::string&)> for_recordings;
        size_t max_reply = 0;
        Wire* wire = nullptr;         // none in a replay
        std::optional<HttpReply> fed; // Source::RECORDING: the reply it is to get
    };
    struct Delivery {
        Id id = 0;
        Done done;
        HttpReply reply;
    };
    struct Ended {
        Id id = 0;
        HttpReply reply;
    };
    // Whether the platform sends such a request at all (a replay refuses just the same ones).
    static bool _sendable(const HttpRequest& request);
    void _open_transport();
    void _close_transport();
    // Sets the request going as number `id`, its reply capped at `max_reply`; null when it
    // could not start.
    Wire* _send(const HttpRequest& request, Id id, size_t max_reply);
    // Lets go of a request: it is heard of no more, and nothing waits for it.
    void _drop(Wire* wire);
    // Moves the requests on without waiting; the ones that ended, with their replies.
    std::vector<Ended> _transport_ended();
    void _remove(Id id);
    void _deliver(std::vector<Delivery> ended);

    Source source_;
    void* transport_ = nullptr; // the platform's own (libcurl's multi handle)
    std::map<Id, Transfer> transfers_;
    std::vector<Delivery> delivering_; // replies being handed out by poll()
    Id next_id_ = 0;
    std::function<void(Id, const HttpReply&)> tap_;
    std::vector<Id> fed_; // requests with a reply from feed(), in the order given
};

} // namespace eng
