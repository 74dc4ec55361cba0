/*
 * Receives push messages and hands them from the client's thread to the main thread through a
 * one-record slot. A dependency check at start-up decides whether the listeners are registered at
 * all; from then on each message is turned into an immutable shared record, stored, logged and
 * reported to analytics. Storing replaces a record nobody has taken, so the slot holds the newest
 * message and is no queue. Subscriptions and the permission request run as asynchronous tasks
 * whose endings go through one logging routine.
 */
#include "korvel/services/push_notification.h"

#include <atomic>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "korvel/services/analytics_helper.h"

namespace korvel {

namespace push = platform::push;

namespace {

// The slot and the last dependency status. The client's thread stores, the main thread takes:
// each of the two is one step under the lock; records are never changed once stored.
struct PushState {
    std::mutex mutex;
    PushNotifications::Record latest;
    // Atomic, so dependencyStatus() can read it without the mutex while the check's continuation
    // writes it.
    std::atomic<push::DependencyStatus> dependencyStatus{push::DependencyStatus::UnavailableOther};
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together, so it does not matter which thread touches the state first.
PushState& State() {
    static PushState state;
    return state;
}

}  // namespace

// Takes the lock because the client's thread may be storing a record while the statics are reset.
KORVEL_STATIC_RESET(PushNotificationState) {
    PushState& s = State();
    std::lock_guard lock(s.mutex);
    s.latest.reset();
    s.dependencyStatus = push::DependencyStatus::UnavailableOther;
}

// ---- the record ------------------------------------------------------------------------------

PushNotification PushNotification::FromMessage(const push::Message* message) {
    // The notification part goes in first and the data pairs after it, which is what lets data win
    // over a title or body of the same name. With messageId "m1" and a data pair id = "42", the
    // record's id ends as "42", and the pair also stays in kvp.
    PushNotification record;
    if (!message) return record;
    record.id = message->messageId;
    if (message->notification) {
        record.kvp.Set("title", message->notification->title);
        record.kvp.Set("body", message->notification->body);
    }
    for (const auto& [key, value] : message->data) {
        record.kvp.Set(key, value);
        if (key == "id") record.id = value;
    }
    return record;
}

// With id "42" and one pair title = "Hi" the text is "id: 42", a line break, then "title: Hi".
// There is no trailing line break.
std::string PushNotification::Log() const {
    std::string text = "id: " + id;
    for (const auto& [key, value] : kvp) {
        text += "\n";
        text += key;
        text += ": ";
        if (value) text += *value;
    }
    return text;
}

// ---- start-up --------------------------------------------------------------------------------

void PushNotifications::Initialize() {
    // Returns before the check has ended; everything that follows from the result happens in the
    // continuation.
    push::Client::CheckAndFixDependenciesAsync().ContinueWith(
        [](const push::Task<push::DependencyStatus>& task) {
            // A task without a result counts as UnavailableOther, so a failed check takes the
            // error branch and no listener is registered.
            const push::DependencyStatus status =
                task.Result().value_or(push::DependencyStatus::UnavailableOther);
            State().dependencyStatus = status;
            if (status == push::DependencyStatus::Available) {
                InitializeMessaging();
            } else {
                engine::Log::Error(
                    std::string("Could not resolve all push messaging dependencies: ") +
                    push::DependencyStatusName(status));
            }
        });
}

// Reached only once the dependencies are available. Both listeners are in place before the
// permission request starts, and the final log line does not wait for the user's answer, which is
// logged separately when that task ends.
void PushNotifications::InitializeMessaging() {
    push::Client::SetTokenRegistrationOnInitEnabled(false);
    push::Client::AddMessageListener(&PushNotifications::OnMessageReceived);
    push::Client::AddTokenListener(&PushNotifications::OnTokenReceived);
    push::Client::RequestPermissionAsync().ContinueWith(
        [](const push::VoidTask& task) { LogTaskCompletion(task, "RequestPermissionAsync"); });
    engine::Log::Info("Push messaging initialized");
}

push::DependencyStatus PushNotifications::dependencyStatus() {
    return State().dependencyStatus.load();
}

// ---- listeners -------------------------------------------------------------------------------

void PushNotifications::OnMessageReceived(const push::Message& message) {
    engine::Log::Info("Received Push Notification ...");
    SetLatestNotification(
        std::make_shared<const PushNotification>(PushNotification::FromMessage(&message)));
    engine::Log::Info("... Notification Ends");
}

void PushNotifications::OnTokenReceived(const std::string& token) {
    (void)token;  // the token is a credential of the device: never logged
    engine::Log::Info("Received a push registration token");
}

// ---- the slot --------------------------------------------------------------------------------

void PushNotifications::SetLatestNotification(Record record) {
    {
        // The lock covers just the assignment. Logging and analytics run after it is released, so
        // they cannot hold up a reader; they use the local pointer, which keeps the record alive
        // even if the main thread has already taken it from the slot.
        std::lock_guard lock(State().mutex);
        State().latest = record;
    }
    if (!record) return;
    engine::Log::Info("Latest Push Notification: " + record->Log());
    AnalyticsHelper::LogEvent("analytics", "received", record->id);
}

// The answer is a snapshot: by the time the caller takes the record, a newer message may have
// replaced it.
bool PushNotifications::ReceivedNotification() {
    std::lock_guard lock(State().mutex);
    return State().latest != nullptr;
}

PushNotifications::Record PushNotifications::LatestNotification() {
    std::lock_guard lock(State().mutex);
    return State().latest;
}

PushNotifications::Record PushNotifications::EatPushNotification() {
    std::lock_guard lock(State().mutex);
    Record taken;
    // Swapping with an empty pointer reads and clears the slot in one locked step, so no message
    // stored in between can be lost and no record is handed out twice.
    taken.swap(State().latest);
    return taken;
}

// ---- topics and tasks ------------------------------------------------------------------------

void PushNotifications::Subscribe(const std::string& topic) {
    // The topic is captured by value because the continuation may run after the caller's string is
    // gone.
    push::Client::SubscribeAsync(topic).ContinueWith([topic](const push::VoidTask& task) {
        LogTaskCompletion(task, "SubscribeAsync(" + topic + ")");
    });
}

void PushNotifications::Unsubscribe(const std::string& topic) {
    push::Client::UnsubscribeAsync(topic).ContinueWith([topic](const push::VoidTask& task) {
        LogTaskCompletion(task, "UnsubscribeAsync(" + topic + ")");
    });
}

bool PushNotifications::LogTaskOutcome(push::TaskStatus status,
                                       const std::vector<push::Error>& errors,
                                       const std::string& label) {
    switch (status) {
        case push::TaskStatus::Canceled:
            engine::Log::Info(label + " canceled.");
            return false;
        case push::TaskStatus::Faulted:
            engine::Log::Error(label + " encounted an error.");
            // Each flattened error gets its own line. The code is dereferenced only for client
            // errors; others are logged by message alone.
            for (const push::Error& error : push::Flatten(errors)) {
                if (error.IsClientError()) {
                    engine::Log::Error(std::string("Error.") + push::ErrorCodeName(*error.code) +
                                       ": " + error.message);
                } else {
                    engine::Log::Error(error.message);
                }
            }
            return false;
        case push::TaskStatus::Completed:
            engine::Log::Info(label + " completed");
            return true;
        // Any other status logs nothing and counts as not completed.
        default:
            return false;
    }
}

}  // namespace korvel
