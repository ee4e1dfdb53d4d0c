// Awaiting a reply from a coroutine: the same on every platform, over whichever client the build has.
#include "engine/http_client.hpp"

namespace eng {

HttpClient::Fetch::~Fetch() {
    if (id_ && !done_) client_->cancel(id_);
}

bool HttpClient::Fetch::await_ready() {
    id_ = client_->start(request_, [this](const HttpReply& r) {
        reply_ = r;
        done_ = true;
        if (waiting_) waiting_.resume();
    });
    if (id_ == 0) {
        done_ = true;
        reply_ = HttpReply{};
    }
    return done_;
}

void HttpClient::Fetch::await_suspend(std::coroutine_handle<> h) { waiting_ = h; }

} // namespace eng
