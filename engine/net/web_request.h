#pragma once
// Web requests: GET, URL-encoded form POST and raw POST over libcurl's multi interface.
// A Session owns one multi handle and is driven by Poll() from one thread (the frame loop polls
// the main session each frame; a background sender may own a session of its own). Completion
// callbacks run inside Poll(), on the polling thread. TLS peers and host names are always verified.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One field of a URL-encoded form; fields are sent in the order given.
struct FormField {
    std::string name;
    std::string value;
};

// The outcome of a request: either a network error (no connection, name resolution, TLS or
// transfer failure, time-out; `error` holds its text) or an HTTP answer (`status`, `body`).
struct WebResult {
    bool done = false;          // false while the request runs
    bool networkError = false;  // true: no HTTP answer was received
    bool aborted = false;       // ended by Abort() or by its session going away
    std::string error;          // the network error's text
    long status = 0;            // HTTP status of the answer (0 on a network error)
    std::string body;           // the answer's body
    Headers headers;            // the answer's headers, names in lower case, in arrival order

    // True for an HTTP answer with a 2xx status.
    bool IsSuccess() const { return done && !networkError && status >= 200 && status < 300; }
    // The first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
};

// What to send. Build with the factory functions; headers and the time-out may be added.
struct Request {
    std::string method = "GET";
    std::string url;
    std::string body;
    Headers headers;                                   // extra request headers
    std::optional<std::chrono::milliseconds> timeout;  // whole transfer; default: DefaultTimeout()

    // GET of `url`.
    static Request Get(std::string url);
    // POST of `fields` as "application/x-www-form-urlencoded", in order, escaped by curl.
    static Request PostForm(std::string url, const std::vector<FormField>& fields);
    // POST of `body` with the given content type.
    static Request Post(std::string url, std::string body, std::string contentType);
};

// Encodes fields as name=value pairs joined by '&', each part escaped with curl's escaping.
std::string EncodeForm(const std::vector<FormField>& fields);

// Process-wide settings, read when a request starts.
// A CA bundle file to verify servers against instead of the system's (empty: system default).
void SetCaFile(std::string path);
std::string CaFile();
// The time-out of requests that set none (30 s unless changed).
void SetDefaultTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds DefaultTimeout();
// Loopback only: when on, a request to any host but 127.0.0.1, ::1 or localhost fails at once,
// before any name is looked up, and redirects are not followed. Tests, benchmarks and demos run
// with it on ($KORVEL_LOOPBACK_ONLY=1 sets it at start), so nothing they do leaves the machine.
void SetLoopbackOnly(bool on);
bool LoopbackOnly();
// True when `url` names a loopback host (127.0.0.1, [::1] or localhost).
bool IsLoopbackUrl(const std::string& url);
// Largest answer body kept; a longer one ends the request with a network error (16 MiB).
inline constexpr std::size_t kMaxResponseBytes = 16u << 20;

class Session;

// A weak-ish handle on a sent request: tells whether it is done and what came back. Copies
// share the same request. Dropping every handle does not abort the request.
class RequestHandle {
  public:
    RequestHandle() = default;
    // True once the request has ended (answer, network error or abort).
    bool IsDone() const;
    // The result so far (done == false while running).
    const WebResult& Result() const;
    // Ends a running request at once; its callback runs with aborted == true. No-op when done.
    void Abort();
    explicit operator bool() const { return state_ != nullptr; }

    struct State;

  private:
    friend class Session;
    explicit RequestHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

using Callback = std::function<void(const WebResult&)>;

// One curl multi handle and its transfers. Use from one thread at a time.
class Session {
  public:
    Session();
    ~Session();  // aborts what still runs, without running their callbacks
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts a request; `onDone` runs inside a later Poll() (or at once for a request that
    // cannot start, e.g. a malformed URL, which ends as a network error).
    RequestHandle Send(Request request, Callback onDone = {});
    // Advances every transfer without blocking and runs callbacks of those that ended.
    // Returns the number still running.
    int Poll();
    // Blocks up to `maxWait` for network activity, then polls. Returns the number still running.
    int PollFor(std::chrono::milliseconds maxWait);
    // Blocks until the request has ended (polling this session).
    void Wait(const RequestHandle& handle);
    // Sends and waits: the blocking form for background threads.
    WebResult Perform(Request request);
    // Number of requests still running.
    int Running() const;

    struct Impl;

  private:
    friend class RequestHandle;
    std::unique_ptr<Impl> impl_;
};

// The frame loop's session (main thread only).
Session& MainSession();
// Sends on the main session.
RequestHandle Send(Request request, Callback onDone = {});
// Polls the main session; the frame loop calls this once per frame.
void Poll();

}  // namespace engine::net
