#pragma once
// PushNotification: the record of one received push message. PushNotifications: the app's side of
// the push-messaging client - set-up at start, the message and token listeners, and the one slot
// that keeps the latest record until the scan overlay takes it. The client delivers on its own
// thread; the slot's store and take-and-empty are each atomic.
#include <memory>
#include <string>

#include "korvel/util/string_dictionary.h"
#include "platform/push/client.h"
#include "platform/push/message.h"
#include "platform/push/task.h"

namespace korvel {

struct PushNotification {
    // The message id, replaced by the data value under "id" when there is one.
    std::string id;
    // "title" and "body" of the notification part, then every data pair in order (a data "title"
    // or "body" overwrites the notification's value).
    StringDictionary kvp;

    // Builds the record of a message (null: an empty record).
    static PushNotification FromMessage(const platform::push::Message* message);
    // "id: <id>", then "\n<key>: <value>" for every pair (a missing value as "").
    std::string Log() const;
};

class PushNotifications {
  public:
    using Record = std::shared_ptr<const PushNotification>;

    // Starts the client's dependency check; when available, registers the listeners and asks for
    // notification permission. Called once at app start.
    static void Initialize();
    // True when a record waits in the slot.
    static bool ReceivedNotification();
    // Takes the waiting record and empties the slot (null when empty).
    static Record EatPushNotification();
    // The waiting record, without taking it.
    static Record LatestNotification();
    // Asks the client to subscribe to / unsubscribe from a topic; the outcome is logged.
    static void Subscribe(const std::string& topic);
    static void Unsubscribe(const std::string& topic);
    // The last dependency-check result (UnavailableOther until the first check ends).
    static platform::push::DependencyStatus dependencyStatus();

    // Listener bodies (the client calls them on its thread; public for tests and tools).
    static void OnMessageReceived(const platform::push::Message& message);
    static void OnTokenReceived(const std::string& token);
    // Logs a finished task under `label`: " canceled.", " encounted an error." with every error,
    // or " completed"; true only for a completed task.
    template <class T>
    static bool LogTaskCompletion(const platform::push::Task<T>& task, const std::string& label);

  private:
    static void InitializeMessaging();
    // Puts a record in the slot; a present record is logged and reported to analytics.
    static void SetLatestNotification(Record record);
    static bool LogTaskOutcome(platform::push::TaskStatus status,
                               const std::vector<platform::push::Error>& errors,
                               const std::string& label);
};

template <class T>
bool PushNotifications::LogTaskCompletion(const platform::push::Task<T>& task,
                                          const std::string& label) {
    return LogTaskOutcome(task.Status(), task.Errors(), label);
}

}  // namespace korvel
