// Desktop push client: a delivery thread of its own and a loopback HTTP endpoint.
#include "platform/push/client.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "platform/push/secret_file.h"

namespace platform::push {

// Runs a push client inside the process: a loopback HTTP endpoint takes messages, and one worker
// thread calls the listeners and ends the tasks. Client's static methods forward to a single
// State, whose mutex_ guards its shared fields apart from the atomics. A message goes from the
// POST handler, or from Inject, through Deliver into the job queue, where the worker copies the
// listener list and calls it unlocked. The first message listener starts the endpoint, so
// Configure must come before it. Shutdown stops the endpoint, drains the queue, ends the worker
// and resets settings and registrations.
const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

namespace {

// Topic names as the messaging service accepts them.
bool ValidTopic(const std::string& topic) {
    // Static, so the pattern is compiled once. regex_match must cover the whole name: "news/eu"
    // fails on its slash, and so does an empty name.
    static const std::regex pattern("[a-zA-Z0-9\\-_.~%]{1,900}");
    return std::regex_match(topic, pattern);
}

// Listeners and jobs must run without mutex_ held: they may call back into Client, which locks the
// same non-recursive mutex.
class State {
  public:
    static State& Get() {
        static State* state = new State();  // never destroyed: threads may outlive statics
        return *state;
    }

    // Only stores the settings: StartTransport reads them when it runs. Keep dataFolder unchanged
    // while the endpoint runs, because StopTransport looks for the port file in the folder
    // configured at that moment.
    void Configure(ClientConfig config) {
        std::lock_guard lock(mutex_);
        config_ = std::move(config);
    }

    // Returns a copy, so callers can use it after the lock is gone.
    ClientConfig Config() {
        std::lock_guard lock(mutex_);
        return config_;
    }

    // Runs `job` on the client's thread, in order.
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            // The worker starts with the first job, and again after a Shutdown has taken the old
            // thread. The stop flag must be cleared, or the new worker would leave as soon as its
            // queue ran empty.
            if (!worker_.joinable()) {
                stopWorker_ = false;
                worker_ = std::thread([this] { WorkerLoop(); });
            }
            jobs_.push_back(std::move(job));
        }
        // The worker and the WaitIdle callers share this condition, so waking just one could wake
        // the wrong one.
        jobsChanged_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        // On the worker itself busy_ stays true until the current job returns, so waiting here
        // would never end.
        if (worker_.joinable() && worker_.get_id() == std::this_thread::get_id()) return;
        // An empty queue is not enough: the last job has left jobs_ while it still runs.
        jobsChanged_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    }

    int AddMessageListener(Client::MessageListener listener) {
        int id;
        bool first;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            first = messageListeners_.empty();
            messageListeners_[id] = std::move(listener);
        }
        // Called after the lock is released, since StartTransport locks mutex_ itself.
        if (first) StartTransport();
        return id;
    }

    int AddTokenListener(Client::TokenListener listener) {
        int id;
        bool deliver;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            tokenListeners_[id] = std::move(listener);
            deliver = autoRegistration_;
        }
        // DeliverToken calls all token listeners, so earlier ones hear the token again when
        // another is added. With registration off nothing is sent until it is turned on.
        if (deliver) DeliverToken();
        return id;
    }

    void RemoveListener(int id) {
        // Both kinds of listener draw ids from one counter, so an id matches in at most one map
        // and an unknown id does nothing. A delivery that has already copied the list still calls
        // the removed listener.
        std::lock_guard lock(mutex_);
        messageListeners_.erase(id);
        tokenListeners_.erase(id);
    }

    void SetAutoRegistration(bool enabled) {
        bool deliver;
        {
            std::lock_guard lock(mutex_);
            // Only a change from off to on delivers; enabling twice does not repeat the token.
            deliver = enabled && !autoRegistration_ && !tokenListeners_.empty();
            autoRegistration_ = enabled;
        }
        if (deliver) DeliverToken();
    }

    bool AutoRegistration() {
        std::lock_guard lock(mutex_);
        return autoRegistration_;
    }

    void Deliver(Message message) {
        Post([this, message = std::move(message)] {
            std::vector<Client::MessageListener> listeners;
            {
                // The list is copied when the job runs, not when it is posted, so a listener added
                // in between still gets the message.
                std::lock_guard lock(mutex_);
                for (auto& [id, l] : messageListeners_) listeners.push_back(l);
            }
            for (auto& l : listeners) l(message);
        });
    }

    void DeliverToken() {
        Post([this] {
            std::vector<Client::TokenListener> listeners;
            std::string token;
            {
                std::lock_guard lock(mutex_);
                // Made on first need and then kept, so every listener gets the same token until
                // Shutdown clears it.
                if (registrationToken_.empty()) registrationToken_ = "desktop:" + RandomHex(16);
                token = registrationToken_;
                for (auto& [id, l] : tokenListeners_) listeners.push_back(l);
            }
            for (auto& l : listeners) l(token);
        });
    }

    // A task of `op`, ended on the client's thread with the chosen outcome or `onSuccess`.
    VoidTask RunTask(Operation op, std::function<std::vector<Error>()> onSuccess) {
        VoidTask task;
        Outcome outcome;
        {
            std::lock_guard lock(mutex_);
            // The outcome is fixed at the call: a SetOutcome made while the job is queued does not
            // change it.
            if (auto it = outcomes_.find(op); it != outcomes_.end()) outcome = it->second;
        }
        Post([task, outcome, onSuccess = std::move(onSuccess)] {
            // A chosen cancel or fault skips onSuccess, so a topic call that fails this way leaves
            // topics_ as it was.
            if (outcome.status == TaskStatus::Canceled) return task.Cancel();
            if (outcome.status == TaskStatus::Faulted) return task.Fail(outcome.errors);
            // An empty onSuccess, as RequestPermissionAsync passes, counts as success.
            std::vector<Error> errors = onSuccess ? onSuccess() : std::vector<Error>{};
            if (!errors.empty()) return task.Fail(std::move(errors));
            task.Complete(Unit{});
        });
        return task;
    }

    VoidTask Topic(Operation op, const std::string& topic) {
        return RunTask(op, [this, op, topic]() -> std::vector<Error> {
            // Checked on the worker, so a bad name fails the task, not the call that made it.
            if (!ValidTopic(topic))
                return {
                    Error{ErrorCode::InvalidArgument, "invalid topic name \"" + topic + "\"", {}}};
            // Can be locked here because WorkerLoop releases mutex_ before it runs a job.
            // Subscribing twice keeps one entry, and leaving an unknown topic still succeeds.
            std::lock_guard lock(mutex_);
            if (op == Operation::Subscribe)
                topics_.insert(topic);
            else
                topics_.erase(topic);
            return {};
        });
    }

    void SetOutcome(Operation op, Outcome outcome) {
        std::lock_guard lock(mutex_);
        // Applies to each later call of `op` until replaced or cleared by Shutdown.
        outcomes_[op] = std::move(outcome);
    }

    std::vector<std::string> Topics() {
        std::lock_guard lock(mutex_);
        return {topics_.begin(), topics_.end()};
    }

    std::uint16_t Port() { return port_.load(); }

    void Shutdown() {
        // The endpoint goes first, so that no request can add messages while the queue drains.
        StopTransport();
        WaitIdle();
        std::thread worker;
        {
            std::lock_guard lock(mutex_);
            stopWorker_ = true;
            // Taken out under the lock but joined outside it, because the worker needs mutex_ to
            // see the flag and finish.
            worker.swap(worker_);
        }
        jobsChanged_.notify_all();
        if (worker.joinable()) {
            // A listener may call Shutdown on the worker, and a thread cannot join itself.
            if (worker.get_id() == std::this_thread::get_id())
                worker.detach();
            else
                worker.join();
        }
        std::lock_guard lock(mutex_);
        messageListeners_.clear();
        tokenListeners_.clear();
        topics_.clear();
        outcomes_.clear();
        // nextId_ is not reset, so an id from before the shutdown cannot remove a later listener.
        autoRegistration_ = true;
        registrationToken_.clear();
        config_ = ClientConfig{};
        jobs_.clear();
    }

  private:
    void WorkerLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            jobsChanged_.wait(lock, [&] { return stopWorker_ || !jobs_.empty(); });
            // The stop flag alone does not end the loop; jobs still queued run first.
            if (jobs_.empty()) return;  // stopping and drained
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
            // Wakes WaitIdle, whose condition can hold only once busy_ is false.
            jobsChanged_.notify_all();
        }
    }

    void StartTransport() {
        ClientConfig config = Config();
        // Without an endpoint, Inject still reaches the listeners.
        if (!config.startEndpoint) return;
        if (config.dataFolder.empty()) {
            engine::Log::Error("Push client: no data folder configured; endpoint not started");
            return;
        }
        std::string error;
        std::string token = ReadOrCreateSecret(config.dataFolder / kTokenFileName, error);
        if (token.empty()) {
            engine::Log::Error("Push client: " + error + "; endpoint not started");
            return;
        }
        auto server = std::make_unique<httplib::Server>();
        server->set_payload_max_length(kMaxPayloadBytes);
        server->set_read_timeout(5, 0);
        server->set_keep_alive_max_count(100);
        server->set_keep_alive_timeout(1);
        server->set_tcp_nodelay(true);
        // Refusals are logged before the answer goes out, so a sender that sees the answer
        // also finds the log line. Bodies without a length are cut by the payload limit.
        auto refuse = [](httplib::Response& res, int status, const std::string& reason) {
            engine::Log::Warning("Push endpoint refused a request (" + std::to_string(status) +
                                 "): " + reason);
            res.status = status;
            // Tells the logger below that this refusal already has its log line.
            res.set_header("X-Refusal-Logged", "1");
            res.set_content(reason, "text/plain");
        };
        server->set_pre_routing_handler([refuse](const httplib::Request& req,
                                                 httplib::Response& res) {
            const std::string length = req.get_header_value("Content-Length");
            // Refuses by the declared length before the body is read. A length equal to the limit
            // passes, and text that is no number reads as 0 and goes on to the later checks.
            if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kMaxPayloadBytes) {
                refuse(res, 413, "payload over " + std::to_string(kMaxPayloadBytes) + " bytes");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server->Post(kMessagePath,
                     [this, token, refuse](const httplib::Request& req, httplib::Response& res) {
                         // Compared before the body is parsed, so a sender without the token gets
                         // 401 whatever it sent.
                         if (!ConstantTimeEquals(req.get_header_value(kTokenHeader), token))
                             return refuse(res, 401, "wrong or missing token");
                         std::string parseError;
                         std::optional<Message> message = ParseMessage(req.body, parseError);
                         if (!message) return refuse(res, 400, parseError);
                         // The first message without an id becomes "desktop-1".
                         if (message->messageId.empty())
                             message->messageId = "desktop-" + std::to_string(++generatedIds_);
                         // Must come before the move below, which gives the id away. The reply
                         // means accepted, not delivered: listeners run later on the worker.
                         AcceptReply(res, message->messageId);
                         Deliver(std::move(*message));
                     });
        server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Leaves the refusals httplib makes itself, such as an unknown path or an oversized
            // body sent without a length.
            if (res.status < 400 || res.has_header("X-Refusal-Logged")) return;
            std::string reason = "bad request";
            if (res.status == 413)
                reason = "payload over " + std::to_string(kMaxPayloadBytes) + " bytes";
            if (res.status == 404) reason = "no such path " + req.path;
            engine::Log::Warning("Push endpoint refused a request (" + std::to_string(res.status) +
                                 "): " + reason);
        });
        // The endpoint's port belongs to this app alone: without SO_REUSEPORT a second app
        // cannot listen on it as well (and take half the requests with the wrong token).
        server->set_socket_options([](socket_t sock) {
            int yes = 1;
            // Lets a restarted app bind the port while old connections are still in TIME_WAIT.
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // When another app already holds the configured port, this one listens on a free port;
        // the port file in its data folder tells `korvel push send --data-dir` which.
        int port = -1;
        // If the port is taken, `port` stays -1 and the next line asks for a free one; a
        // configured 0 goes there directly.
        if (config.port != 0 && server->bind_to_port("127.0.0.1", config.port)) port = config.port;
        if (port <= 0) port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            engine::Log::Error("Push client: cannot listen on 127.0.0.1; endpoint not started");
            return;
        }
        if (config.port != 0 && port != config.port)
            engine::Log::Info("Push client: 127.0.0.1:" + std::to_string(config.port) +
                              " is taken (another app?); listening on " + std::to_string(port) +
                              " instead, recorded in " +
                              (config.dataFolder / kPortFileName).string());
        // Failure is only a warning: the endpoint still works, but senders cannot look up its
        // port.
        if (!WriteOwnerOnly(config.dataFolder / kPortFileName, std::to_string(port) + "\n", error))
            engine::Log::Warning("Push client: " + error);
        httplib::Server* raw = server.get();
        // Held until the server runs, so StopTransport cannot call stop() too early, when httplib
        // would ignore it and the join would hang.
        std::lock_guard lock(mutex_);
        server_ = std::move(server);
        serverThread_ = std::thread([raw] { raw->listen_after_bind(); });
        while (!raw->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set after the wait, so a nonzero Port() means the endpoint is listening.
        port_ = static_cast<std::uint16_t>(port);
        engine::Log::Info("Push endpoint listening on 127.0.0.1:" + std::to_string(port));
    }

    static void AcceptReply(httplib::Response& res, const std::string& id) {
        std::string escaped;
        for (char c : id) {
            // The id may come from the sender, so a"b is written as a\"b to keep the JSON well
            // formed.
            if (c == '"' || c == '\\') escaped += '\\';
            // Drops control characters. Without the cast, UTF-8 bytes from 0x80 up would be
            // negative where char is signed, and would be dropped too.
            if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
        }
        res.status = 200;
        res.set_content("{\"accepted\":\"" + escaped + "\"}", "application/json");
    }

    void StopTransport() {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
        std::uint16_t port;
        std::filesystem::path folder;
        {
            // Everything is taken out under the lock, then stopped without it: a handler still
            // running needs mutex_ to post its message, and the join waits for that handler. A
            // second call finds nothing to stop.
            std::lock_guard lock(mutex_);
            server.swap(server_);
            thread.swap(serverThread_);
            port = port_.exchange(0);
            folder = config_.dataFolder;
        }
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        if (port != 0) RemovePortFile(folder / kPortFileName, port);
    }

    // A stopped endpoint leaves no port behind, so that a sender can tell that no endpoint runs
    // for the folder. The file stays when it names another endpoint's port (a later app of the
    // same folder has recorded its own).
    static void RemovePortFile(const std::filesystem::path& path, std::uint16_t port) {
        std::ifstream in(path);
        std::string text;
        // getline drops the newline StartTransport wrote, so the text compares equal to the bare
        // number.
        std::getline(in, text);
        in.close();
        if (text == std::to_string(port)) {
            std::error_code ec;
            // The error_code form does not throw if the file is already gone or cannot be removed.
            std::filesystem::remove(path, ec);
        }
    }

    std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    std::thread worker_;
    bool stopWorker_ = false;
    // True while a job runs unlocked, after it has left jobs_.
    bool busy_ = false;

    ClientConfig config_;
    int nextId_ = 1;
    std::map<int, Client::MessageListener> messageListeners_;
    std::map<int, Client::TokenListener> tokenListeners_;
    bool autoRegistration_ = true;
    std::string registrationToken_;
    std::set<std::string> topics_;
    std::map<Operation, Outcome> outcomes_;

    std::unique_ptr<httplib::Server> server_;
    std::thread serverThread_;
    // Atomic so that Port() needs no lock; 0 while no endpoint runs.
    std::atomic<std::uint16_t> port_{0};
    // Atomic because httplib may run several handlers at once.
    std::atomic<std::uint64_t> generatedIds_{0};
};

}  // namespace

void Client::Configure(ClientConfig config) {
    State::Get().Configure(std::move(config));
}

// Nothing is checked or repaired: the task ends on the worker with the status configured at the
// time of the call.
Task<DependencyStatus> Client::CheckAndFixDependenciesAsync() {
    Task<DependencyStatus> task;
    const DependencyStatus status = State::Get().Config().dependencyStatus;
    State::Get().Post([task, status] { task.Complete(status); });
    return task;
}

void Client::SetTokenRegistrationOnInitEnabled(bool enabled) {
    State::Get().SetAutoRegistration(enabled);
}

bool Client::TokenRegistrationOnInitEnabled() {
    return State::Get().AutoRegistration();
}

int Client::AddMessageListener(MessageListener listener) {
    return State::Get().AddMessageListener(std::move(listener));
}

int Client::AddTokenListener(TokenListener listener) {
    return State::Get().AddTokenListener(std::move(listener));
}

void Client::RemoveListener(int id) {
    State::Get().RemoveListener(id);
}

VoidTask Client::RequestPermissionAsync() {
    return State::Get().RunTask(Operation::RequestPermission, {});
}

VoidTask Client::SubscribeAsync(const std::string& topic) {
    return State::Get().Topic(Operation::Subscribe, topic);
}

VoidTask Client::UnsubscribeAsync(const std::string& topic) {
    return State::Get().Topic(Operation::Unsubscribe, topic);
}

std::vector<std::string> Client::Topics() {
    return State::Get().Topics();
}

std::uint16_t Client::Port() {
    return State::Get().Port();
}

// Only builds the path; the file itself comes from StartTransport.
std::filesystem::path Client::TokenFile() {
    return State::Get().Config().dataFolder / kTokenFileName;
}

// Skips the endpoint's steps, so there is no token check and an empty messageId stays empty.
void Client::Inject(Message message) {
    State::Get().Deliver(std::move(message));
}

// Also waits for jobs that running jobs post, since the queue must be empty.
void Client::WaitIdle() {
    State::Get().WaitIdle();
}

void Client::SetOutcome(Operation operation, Outcome outcome) {
    State::Get().SetOutcome(operation, std::move(outcome));
}

// The settings are reset as well, so call Configure again before adding listeners.
void Client::Shutdown() {
    State::Get().Shutdown();
}

}  // namespace platform::push
