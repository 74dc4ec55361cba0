#pragma once
// A loopback HTTPS server for tests (127.0.0.1, a free port, certificates of the test PKI).
// It plays the outside services:
//   GET  /                 IP-echo: the configured address as plain text
//   GET  /v2/free/<ip>     geolocation: the configured JSON body
//   POST /form             form collection: records the body
//   POST /analytics        analytics: records the batch; answers from a script, then 200
// and can answer slowly, with an error status, or not at all (until the server stops).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/https_server/test_pki.h"

namespace korvel::testing {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string Header(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class HttpsServer {
  public:
    explicit HttpsServer(CertKind cert = CertKind::Valid);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>"
    std::string BaseUrl() const;

    // What the services answer.
    void SetEchoIp(std::string body);
    void SetGeoBody(std::string body);
    // Answers for the next analytics posts, in order; after them, 200.
    void ScriptAnalytics(std::vector<Reply> replies);
    // Every route answers this status instead (0: normal answers).
    void SetForcedStatus(int status);
    // Wait this long before answering.
    void SetDelay(std::chrono::milliseconds delay);
    // Accept requests but never answer them (until cleared or the server stops).
    void SetHang(bool hang);

    std::vector<ReceivedRequest> Requests() const;
    std::vector<ReceivedRequest> RequestsTo(const std::string& path) const;
    // Blocks until `count` requests reached `path` or `maxWait` passed; true when they did.
    bool WaitForRequests(const std::string& path, std::size_t count,
                         std::chrono::milliseconds maxWait) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
};

// A loopback port nothing listens on (bound once, then closed).
std::uint16_t UnusedPort();

}  // namespace korvel::testing
