#pragma once
// The push-messaging client. Process-wide, callable from any thread. On desktop its transport is
// an HTTP endpoint bound to 127.0.0.1 that the client starts with its first message listener;
// requests must carry the per-install token the client keeps in the persistent data folder
// (file "push_token", owner-only). The client's own thread delivers messages and tokens to the
// listeners and ends its tasks, so listeners and continuations run off the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/push/error.h"
#include "platform/push/message.h"
#include "platform/push/task.h"

namespace platform::push {

// Outcome of the dependency check: available, or why the client is not.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdateRequired,
    UnavailableOther,
};
// The status's name as logged, e.g. "Available", "UnavailableMissing".
const char* DependencyStatusName(DependencyStatus status);

// Operations whose outcome a test or scenario can choose.
enum class Operation { RequestPermission, Subscribe, Unsubscribe };
struct Outcome {
    TaskStatus status = TaskStatus::Completed;  // Completed, Canceled or Faulted
    std::vector<Error> errors;                  // for Faulted
};

struct ClientConfig {
    std::filesystem::path dataFolder;  // where "push_token" and "push_port" live (required)
    std::uint16_t port = 47800;        // loopback port of the endpoint; 0 picks a free one
    bool startEndpoint = true;         // false: messages only through Inject (headless runs)
    DependencyStatus dependencyStatus = DependencyStatus::Available;  // what the check reports
};

// The endpoint's request: POST kMessagePath with header kTokenHeader and a message payload.
inline constexpr const char* kMessagePath = "/v1/messages";
inline constexpr const char* kTokenHeader = "X-Push-Token";
inline constexpr const char* kTokenFileName = "push_token";
inline constexpr const char* kPortFileName = "push_port";

class Client {
  public:
    using MessageListener = std::function<void(const Message&)>;
    using TokenListener = std::function<void(const std::string& token)>;

    // Sets where the client keeps its files and how its transport runs. Call before first use.
    static void Configure(ClientConfig config);

    // Checks (and, where it can, fixes) the client's dependencies; ends with the status.
    static Task<DependencyStatus> CheckAndFixDependenciesAsync();

    // Whether the device token is registered automatically at initialisation (on by default).
    static void SetTokenRegistrationOnInitEnabled(bool enabled);
    static bool TokenRegistrationOnInitEnabled();

    // Listeners; the returned id removes them. The first message listener starts the transport.
    static int AddMessageListener(MessageListener listener);
    static int AddTokenListener(TokenListener listener);
    static void RemoveListener(int id);

    // Asks the user for permission to show notifications (desktop: granted).
    static VoidTask RequestPermissionAsync();
    // Subscribes the device to a topic, or unsubscribes it. A malformed topic name fails with
    // ErrorCode::InvalidArgument.
    static VoidTask SubscribeAsync(const std::string& topic);
    static VoidTask UnsubscribeAsync(const std::string& topic);
    // Topics subscribed now.
    static std::vector<std::string> Topics();

    // The endpoint's port while it runs, else 0.
    static std::uint16_t Port();
    // Path of the token file (in the configured data folder).
    static std::filesystem::path TokenFile();
    // Queues a message as if it had been received; the client's thread delivers it.
    static void Inject(Message message);
    // Blocks until every queued message and token has been delivered.
    static void WaitIdle();
    // Makes the next tasks of `operation` end with `outcome` (tests, scenarios).
    static void SetOutcome(Operation operation, Outcome outcome);
    // Stops the endpoint and the client's thread and forgets listeners, topics and settings.
    static void Shutdown();
};

}  // namespace platform::push
