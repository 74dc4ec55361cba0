/*
 * Runs a scriptable HTTPS server on a loopback port for tests, with httplib serving from a
 * background thread. A request to a known route is first recorded and perhaps held back, then
 * answered with a forced status if one is set, or else with the route's own reply. Tests change
 * replies and read the recorded requests from their own thread, so one mutex guards that state.
 * One condition variable announces arrivals, the end of a hang and shutdown.
 */
#include "tests/support/https_server/https_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace korvel::testing {

struct HttpsServer::Impl {
    explicit Impl(const CertPair& pair) : server(pair.cert.c_str(), pair.key.c_str()) {}

    httplib::SSLServer server;
    std::thread thread;
    mutable std::mutex mutex;
    // Shared by handlers held in Arrive and tests in WaitForRequests, so notifications go to all
    // waiters and each wait checks its own condition.
    mutable std::condition_variable changed;
    std::string echoIp = "203.0.113.7";
    std::string geoBody = R"({"ip":"203.0.113.7","countryCode":"CA","countryName":"Canada"})";
    std::deque<Reply> analyticsScript;
    // 0 means no forced status.
    int forcedStatus = 0;
    std::chrono::milliseconds delay{0};
    bool hang = false;
    bool stopping = false;
    std::vector<ReceivedRequest> received;

    // Records the request, then waits out the delay or a hang. False when the server stops.
    bool Arrive(const httplib::Request& req) {
        // A unique_lock is needed because the waits below release the mutex, which lets other
        // requests arrive and lets tests change the settings meanwhile.
        std::unique_lock lock(mutex);
        ReceivedRequest r{req.method, req.path, req.body, {}};
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
        // Recorded before any waiting, so a test can see a request that is still delayed or
        // hanging.
        received.push_back(std::move(r));
        changed.notify_all();
        // Notifications about other requests do not shorten the delay; just a stop does.
        if (delay.count() > 0) changed.wait_for(lock, delay, [&] { return stopping; });
        changed.wait(lock, [&] { return stopping || !hang; });
        return !stopping;
    }

    bool Forced(httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (!forcedStatus) return false;
        res.status = forcedStatus;
        res.set_content("forced error", "text/plain");
        return true;
    }
};

// Compares names without regard to case, as HTTP requires. With repeated headers the first match
// is returned, and an absent header gives an empty string.
std::string ReceivedRequest::Header(const std::string& name) const {
    auto lower = [](std::string s) {
        // tolower is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& [k, v] : headers)
        if (lower(k) == lower(name)) return v;
    return {};
}

HttpsServer::HttpsServer(CertKind cert) : impl_(std::make_unique<Impl>(Pki().Server(cert))) {
    auto& s = impl_->server;
    s.set_keep_alive_max_count(1);  // close after each answer, so stopping never waits
    if (!s.is_valid()) throw std::runtime_error("test HTTPS server: certificate not loaded");
    // The handlers capture the Impl's address, which is on the heap and remains valid until the
    // destructor has joined the server thread.
    Impl* impl = impl_.get();
    s.Get("/", [impl](const httplib::Request& req, httplib::Response& res) {
        // Arrive and Forced each take the mutex and release it before returning. The handler must
        // therefore lock after them, because std::mutex cannot be locked twice by one thread.
        if (!impl->Arrive(req) || impl->Forced(res)) return;
        std::lock_guard lock(impl->mutex);
        res.set_content(impl->echoIp, "text/plain");
    });
    s.Get(R"(/v2/free/(.*))", [impl](const httplib::Request& req, httplib::Response& res) {
        if (!impl->Arrive(req) || impl->Forced(res)) return;
        std::lock_guard lock(impl->mutex);
        res.set_content(impl->geoBody, "application/json");
    });
    s.Post("/form", [impl](const httplib::Request& req, httplib::Response& res) {
        if (!impl->Arrive(req) || impl->Forced(res)) return;
        res.set_content("ok", "text/plain");
    });
    s.Post("/analytics", [impl](const httplib::Request& req, httplib::Response& res) {
        if (!impl->Arrive(req) || impl->Forced(res)) return;
        std::lock_guard lock(impl->mutex);
        // Scripted replies are used up in order; once none are left, the default Reply is sent.
        Reply reply;
        if (!impl->analyticsScript.empty()) {
            reply = impl->analyticsScript.front();
            impl->analyticsScript.pop_front();
        }
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        res.set_content(reply.body.empty() ? "{}" : reply.body, "application/json");
    });
    // The system picks the port, so servers in parallel tests do not collide. Binding happens
    // before the thread starts, so the port is known here, and the wait at the end keeps the
    // constructor from returning before the server runs.
    const int port = s.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test HTTPS server: cannot bind");
    port_ = static_cast<std::uint16_t>(port);
    impl_->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set and announced before stop(), because a handler waiting out a hang would otherwise
        // never return and the join would block.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string HttpsServer::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void HttpsServer::SetEchoIp(std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->echoIp = std::move(body);
}

void HttpsServer::SetGeoBody(std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->geoBody = std::move(body);
}

void HttpsServer::ScriptAnalytics(std::vector<Reply> replies) {
    std::lock_guard lock(impl_->mutex);
    // Replaces whatever is left of an earlier script.
    impl_->analyticsScript.assign(replies.begin(), replies.end());
}

void HttpsServer::SetForcedStatus(int status) {
    std::lock_guard lock(impl_->mutex);
    impl_->forcedStatus = status;
}

void HttpsServer::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    // Affects requests that arrive from now on; one already waiting keeps its old delay.
    impl_->delay = delay;
}

// Turning the hang off releases the held requests, which then get their normal answers.
void HttpsServer::SetHang(bool hang) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->hang = hang;
    }
    impl_->changed.notify_all();
}

// Returns a copy, so the caller can read it while more requests arrive.
std::vector<ReceivedRequest> HttpsServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<ReceivedRequest> HttpsServer::RequestsTo(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ReceivedRequest> out;
    for (const auto& r : impl_->received)
        if (r.path == path) out.push_back(r);
    return out;
}

bool HttpsServer::WaitForRequests(const std::string& path, std::size_t count,
                                  std::chrono::milliseconds maxWait) const {
    // Counts requests recorded before the call as well, and is satisfied by `count` or more.
    // Returns false if the time runs out first.
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, maxWait, [&] {
        return static_cast<std::size_t>(std::count_if(
                   impl_->received.begin(), impl_->received.end(),
                   [&](const ReceivedRequest& r) { return r.path == path; })) >= count;
    });
}

std::uint16_t UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel choose a free port, which getsockname then reads back. The socket
    // never listens and is closed before the number is returned.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace korvel::testing
