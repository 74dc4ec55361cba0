// libcurl multi back end of engine::net.
#include "engine/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/core/fault.h"
#include "engine/core/log.h"
#include "engine/core/text.h"

namespace engine::net {

namespace {

// Guards gCaFile, since a string cannot be swapped atomically while a session on another thread
// starts a request.
std::mutex gSettingsMutex;
std::string gCaFile;
std::atomic<long long> gDefaultTimeoutMs{30000};

// Runs curl_global_init once per process, whichever thread or entry point gets here first.
// Session's constructor and EncodeForm both call it before they use curl.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 give where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Only the wanted name is lowered here, because WriteHeader already stores names in lower case.
// With repeated headers the earliest one wins.
std::optional<std::string> WebResult::Header(std::string_view name) const {
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : headers)
        if (key == wanted) return value;
    return std::nullopt;
}

Request Request::Get(std::string url) {
    Request r;
    r.method = "GET";
    r.url = std::move(url);
    return r;
}

Request Request::PostForm(std::string url, const std::vector<FormField>& fields) {
    return Post(std::move(url), EncodeForm(fields), "application/x-www-form-urlencoded");
}

Request Request::Post(std::string url, std::string body, std::string contentType) {
    Request r;
    r.method = "POST";
    r.url = std::move(url);
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

// Escapes names and values separately, so the '=' and '&' added here stay the only separators. For
// example {"a b", "1&2"} and {"c", ""} give "a%20b=1%262&c=". GlobalInit comes first because a
// form can be encoded before any Session exists.
std::string EncodeForm(const std::vector<FormField>& fields) {
    GlobalInit();
    std::string out;
    auto append = [&out](const std::string& part) {
        char* escaped = curl_easy_escape(nullptr, part.data(), static_cast<int>(part.size()));
        if (escaped) {
            out += escaped;
            curl_free(escaped);
        }
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        append(fields[i].name);
        out += '=';
        append(fields[i].value);
    }
    return out;
}

void SetCaFile(std::string path) {
    std::lock_guard lock(gSettingsMutex);
    gCaFile = std::move(path);
}

// Returns a copy made under the lock, so the caller's string stays valid if SetCaFile runs
// afterwards.
std::string CaFile() {
    std::lock_guard lock(gSettingsMutex);
    return gCaFile;
}

namespace {
std::atomic<int> gLoopbackOnly{-1};  // -1: not set yet, read from the environment on first use
}  // namespace

void SetLoopbackOnly(bool on) {
    gLoopbackOnly = on ? 1 : 0;
}

// The environment is consulted only while the value is still -1, so an earlier SetLoopbackOnly
// call wins over it. Only the exact text "1" turns the limit on; "true" or an unset variable gives
// 0.
bool LoopbackOnly() {
    if (gLoopbackOnly < 0) {
        const char* env = std::getenv("KORVEL_LOOPBACK_ONLY");
        gLoopbackOnly = env && std::string_view(env) == "1" ? 1 : 0;
    }
    return gLoopbackOnly == 1;
}

bool IsLoopbackUrl(const std::string& url) {
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool loopback = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        const std::string_view h(host);
        loopback = h == "127.0.0.1" || h == "[::1]" || h == "localhost";
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return loopback;
}

// Zero or a negative duration restores 30000 ms, because curl takes a time-out of 0 as no limit at
// all.
void SetDefaultTimeout(std::chrono::milliseconds timeout) {
    gDefaultTimeoutMs = timeout.count() > 0 ? timeout.count() : 30000;
}

std::chrono::milliseconds DefaultTimeout() {
    return std::chrono::milliseconds(gDefaultTimeoutMs.load());
}

// One transfer: its easy handle, buffers and the caller's callback.
struct RequestHandle::State {
    // Set by Send and cleared by Finish; Abort uses it to reach the session that runs the
    // transfer.
    Session::Impl* owner = nullptr;  // null once ended or the session is gone
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Must live as long as the transfer: curl reads the POST body straight from this request
    // instead of copying it.
    Request request;
    Callback onDone;
    WebResult result;
    // Curl writes its detailed error text here through a raw pointer, so the buffer has to outlive
    // the easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set by WriteBody so that Complete can tell an oversized body from other write errors.
    bool tooLarge = false;
};

struct Session::Impl {
    CURLM* multi = nullptr;
    // Keeps each started transfer's state alive even if the caller drops every handle; curl's
    // callbacks hold only a raw pointer to it.
    std::unordered_map<CURL*, std::shared_ptr<RequestHandle::State>> running;

    // The common end of every request, whether it completed, was aborted or never started. The
    // easy handle leaves the multi handle before it is cleaned up, and the header list is freed
    // only after that because curl does not copy it.
    void Finish(const std::shared_ptr<RequestHandle::State>& state) {
        if (state->easy) {
            curl_multi_remove_handle(multi, state->easy);
            curl_easy_cleanup(state->easy);
            running.erase(state->easy);
            state->easy = nullptr;
        }
        if (state->headerList) {
            curl_slist_free_all(state->headerList);
            state->headerList = nullptr;
        }
        // The state is final before the callback runs, so the callback sees done == true and an
        // Abort from inside it does nothing.
        state->owner = nullptr;
        state->result.done = true;
        if (state->onDone) {
            // Moved out and cleared first, so the callback can run at most once and its captures
            // are released when this call ends.
            auto callback = std::move(state->onDone);
            state->onDone = nullptr;
            callback(state->result);
        }
    }

    // Runs the callback straight away, inside Send and before the caller has received the handle.
    // Callbacks must not rely on that handle being stored yet.
    void FailAtStart(const std::shared_ptr<RequestHandle::State>& state, std::string text) {
        state->result.networkError = true;
        state->result.error = std::move(text);
        Finish(state);
    }

    // Turns curl's result code into a WebResult. An HTTP error such as 404 is still CURLE_OK here:
    // networkError stays false and status becomes 404.
    void Complete(CURL* easy, CURLcode code) {
        auto it = running.find(easy);
        if (it == running.end()) return;
        // A copy, not a reference: Finish erases the map entry, which may hold the last other
        // owner of the state.
        auto state = it->second;
        WebResult& r = state->result;
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        } else {
            // Data received before the failure is dropped, so a partial answer cannot be mistaken
            // for a complete one.
            r.networkError = true;
            r.status = 0;
            r.body.clear();
            r.headers.clear();
            if (state->tooLarge)
                r.error =
                    "response body larger than " + std::to_string(kMaxResponseBytes) + " bytes";
            else if (state->errorBuffer[0])
                r.error = std::string(curl_easy_strerror(code)) + ": " + state->errorBuffer;
            else
                r.error = curl_easy_strerror(code);
        }
        Finish(state);
    }

    void DrainMessages() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            const bool injected = fault::Fail(fault::Op::CurlPerform);
            // The result code is read from msg before Complete runs, because removing the easy
            // handle from the multi handle invalidates the message. An injected fault replaces the
            // real code and so follows the ordinary error path.
            Complete(msg->easy_handle, injected ? CURLE_COULDNT_CONNECT : msg->data.result);
        }
    }
};

namespace {

// The size is checked before appending, so the body never exceeds the limit of 16777216 bytes.
// With 16777000 bytes held, a chunk of 216 still fits and one of 217 ends the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<RequestHandle::State*>(user);
    const size_t n = size * count;
    if (state->result.body.size() + n > kMaxResponseBytes) {
        state->tooLarge = true;
        return 0;  // makes curl end the transfer with a write error
    }
    state->result.body.append(data, n);
    return n;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<RequestHandle::State*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        state->result.headers.clear();  // a new answer (after a redirect or 100-continue)
        return n;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        state->result.headers.emplace_back(Lower(engine::Trim(line.substr(0, colon))),
                                           engine::Trim(line.substr(colon + 1)));
    return n;
}

}  // namespace

bool RequestHandle::IsDone() const {
    return state_ && state_->result.done;
}

const WebResult& RequestHandle::Result() const {
    static const WebResult empty;
    return state_ ? state_->result : empty;
}

// The result is filled in before Finish, which passes it to the callback. A request that has ended
// has no owner left and is not touched.
void RequestHandle::Abort() {
    if (!state_ || state_->result.done || !state_->owner) return;
    state_->result.aborted = true;
    state_->result.networkError = true;
    state_->result.error = "request aborted";
    state_->result.status = 0;
    state_->result.body.clear();
    state_->owner->Finish(state_);
}

Session::Session() : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->multi = curl_multi_init();
}

Session::~Session() {
    // Collected into a separate list first, because each Abort erases its entry from running and
    // would invalidate the loop's iterator.
    std::vector<std::shared_ptr<RequestHandle::State>> left;
    for (auto& [easy, state] : impl_->running) left.push_back(state);
    for (auto& state : left) {
        state->onDone = nullptr;  // owners of callbacks may already be gone
        RequestHandle(state).Abort();
    }
    curl_multi_cleanup(impl_->multi);
}

// Each early failure ends through FailAtStart, so the caller still gets a valid handle that is
// already done. The state enters running only once curl has accepted the transfer.
RequestHandle Session::Send(Request request, Callback onDone) {
    auto state = std::make_shared<RequestHandle::State>();
    state->request = std::move(request);
    state->onDone = std::move(onDone);
    state->owner = impl_.get();
    RequestHandle handle(state);

    // Refers to the request stored in the state, not the moved-from parameter, so that the body
    // pointer given to curl below stays valid after Send returns.
    const Request& req = state->request;
    // The match is exact: "get" in lower case is refused.
    if (req.method != "GET" && req.method != "POST") {
        impl_->FailAtStart(state, "unsupported method " + req.method);
        return handle;
    }
    const bool loopbackOnly = LoopbackOnly();
    if (loopbackOnly && !IsLoopbackUrl(req.url)) {
        impl_->FailAtStart(state, "not sent: network limited to loopback addresses");
        return handle;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        impl_->FailAtStart(state, "could not create a transfer");
        return handle;
    }
    state->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Only the first URL is checked against the loopback limit, so redirects are turned off with
    // it; one could otherwise lead to another host.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, loopbackOnly ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for time-outs, which matters when sessions run on several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (std::string ca = CaFile(); !ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    const auto timeout = req.timeout.value_or(DefaultTimeout());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (req.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.data());
        // An explicit size lets the body contain zero bytes; without it curl would measure the
        // body with strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(req.body.size()));
    }
    for (const auto& [name, value] : req.headers) {
        std::string line = name + ": " + value;
        state->headerList = curl_slist_append(state->headerList, line.c_str());
    }
    // No "Expect: 100-continue" pause before small bodies.
    state->headerList = curl_slist_append(state->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state->headerList);

    if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
        // The transfer never joined the multi handle, so it is cleaned up here and cleared to make
        // Finish skip its removal step.
        curl_easy_cleanup(easy);
        state->easy = nullptr;
        impl_->FailAtStart(state, "could not start the transfer");
        return handle;
    }
    impl_->running.emplace(easy, state);
    return handle;
}

// Counts from running rather than from curl's own figure, since callbacks may start new requests.
// With three running, if one ends and its callback sends another, the result is 3.
int Session::Poll() {
    if (impl_->running.empty()) return 0;
    int still = 0;
    curl_multi_perform(impl_->multi, &still);
    impl_->DrainMessages();
    return static_cast<int>(impl_->running.size());
}

// Advances the transfers once before blocking, so one that can already finish does not wait, and
// returns early when none are left. Callbacks may therefore run both before and after the wait.
int Session::PollFor(std::chrono::milliseconds maxWait) {
    if (impl_->running.empty()) return 0;
    int still = 0;
    curl_multi_perform(impl_->multi, &still);
    impl_->DrainMessages();
    if (impl_->running.empty()) return 0;
    int fds = 0;
    curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(maxWait.count()), &fds);
    return Poll();
}

// The handle must come from this session, as PollFor advances no other. Callbacks of other
// requests on this session may also run during the wait.
void Session::Wait(const RequestHandle& handle) {
    while (handle && !handle.IsDone()) PollFor(std::chrono::milliseconds(50));
}

WebResult Session::Perform(Request request) {
    auto handle = Send(std::move(request));
    Wait(handle);
    // Returns a copy, because the state may go away with the local handle.
    return handle.Result();
}

int Session::Running() const {
    return static_cast<int>(impl_->running.size());
}

// Created on first use, so a static initialiser that sends or polls finds it ready.
Session& MainSession() {
    static Session session;
    return session;
}

RequestHandle Send(Request request, Callback onDone) {
    return MainSession().Send(std::move(request), std::move(onDone));
}

void Poll() {
    MainSession().Poll();
}

}  // namespace engine::net
