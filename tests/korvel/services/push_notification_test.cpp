// Push messages: the record built from a message, its text form, the slot (latest wins, take
// empties it, atomic against a storing thread), set-up with and without the client's
// dependencies, task outcomes, and messages sent to the running endpoint.
#include "korvel/services/push_notification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <thread>

#include "platform/push/sender.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

namespace push = platform::push;
using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Follows push messages from the platform client to the single slot the app reads. A message
// becomes a record with an id and ordered key-value pairs, a newer record replaces one not yet
// taken, and taking a record empties the slot. The tests either hand messages straight to
// OnMessageReceived or configure the client and let it deliver them. The client works
// asynchronously, so those tests call WaitIdle before they look at the log or the slot.
Pairs PairsOf(const PushNotification& r) {
    return Pairs(r.kvp.begin(), r.kvp.end());
}

push::Message Msg(std::string id, std::optional<push::Notification> n,
                  std::vector<std::pair<std::string, std::string>> data) {
    return push::Message{std::move(id), std::move(n), std::move(data)};
}

// One row of the table: the message going in, and the id and pairs expected from it. The pairs are
// compared in order, with a missing value kept apart from empty text.
struct RecordCase {
    const char* name;
    push::Message message;
    const char* id;
    Pairs kvp;
};
// Test names show the row name.
inline void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class PushRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PushRecordTest, IsBuiltFromTheMessage) {
    const RecordCase& k = GetParam();
    // Passed by pointer because a null message is allowed as well; the test after the table covers
    // that case.
    const PushNotification r = PushNotification::FromMessage(&k.message);
    EXPECT_EQ(r.id, k.id);
    EXPECT_EQ(PairsOf(r), k.kvp);
}

// The rows fix the building rules: title and body come first, then the data in its own order. A
// data key that already exists replaces the value but keeps its place, so "title" stays ahead of
// "body". A data "id" becomes the record's id and also stays among the pairs.
INSTANTIATE_TEST_SUITE_P(
    Messages, PushRecordTest,
    ::testing::Values(RecordCase{"OnlyAnId", Msg("m1", std::nullopt, {}), "m1", {}},
                      RecordCase{
                          "NotificationThenData",
                          Msg("m2", push::Notification{"Hello", "World"}, {{"show-menu", "1"}}),
                          "m2",
                          {{"title", "Hello"}, {"body", "World"}, {"show-menu", "1"}}},
                      RecordCase{"DataIdReplacesTheMessageId",
                                 Msg("m3", std::nullopt, {{"id", "promo-7"}, {"a", "b"}}),
                                 "promo-7",
                                 {{"id", "promo-7"}, {"a", "b"}}},
                      RecordCase{"DataTitleOverwritesTheNotification",
                                 Msg("m4", push::Notification{"Old", "Body"}, {{"title", "New"}}),
                                 "m4",
                                 {{"title", "New"}, {"body", "Body"}}},
                      RecordCase{"MissingTitleIsAMissingValue",
                                 Msg("m5", push::Notification{std::nullopt, "B"}, {}),
                                 "m5",
                                 {{"title", std::nullopt}, {"body", "B"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PushRecord, NoMessageGivesAnEmptyRecordAndTheTextForm) {
    const PushNotification empty = PushNotification::FromMessage(nullptr);
    EXPECT_EQ(empty.id, "");
    EXPECT_TRUE(empty.kvp.empty());
    // Without a message the text is just the id line with nothing behind it, and no line break at
    // the end.
    EXPECT_EQ(empty.Log(), "id: ");

    const push::Message m =
        Msg("x9", push::Notification{std::nullopt, "B"}, {{"open-url", "https://a.b"}});
    // One line per pair after the id. The missing title still gets its line, printed with nothing
    // after the colon.
    EXPECT_EQ(PushNotification::FromMessage(&m).Log(),
              "id: x9\ntitle: \nbody: B\nopen-url: https://a.b");
}

class PushSlotTest : public KorvelTest {};

TEST_F(PushSlotTest, TheLatestMessageWinsAndEveryArrivalIsLoggedAndReported) {
    engine::ScopedLogCapture log;
    // Two arrivals without a take between them: the second replaces the first in the slot, but
    // both must still show up in the log and in the analytics.
    PushNotifications::OnMessageReceived(Msg("first", std::nullopt, {}));
    PushNotifications::OnMessageReceived(Msg("m2", std::nullopt, {{"id", "second"}}));
    EXPECT_TRUE(PushNotifications::ReceivedNotification());
    ASSERT_TRUE(PushNotifications::LatestNotification());
    EXPECT_EQ(PushNotifications::LatestNotification()->id, "second");  // peeking keeps it

    // Hands the record over and empties the slot, in contrast to LatestNotification above, which
    // can be called repeatedly.
    auto taken = PushNotifications::EatPushNotification();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, "second");
    EXPECT_FALSE(PushNotifications::ReceivedNotification());
    EXPECT_EQ(log.Count(engine::LogType::Info, "Latest Push Notification: id: first"), 1u);
    // The id appears twice, once as the record's own line and once as the data pair that supplied
    // it.
    EXPECT_EQ(log.Count(engine::LogType::Info, "Latest Push Notification: id: second\nid: second"),
              1u);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Received Push Notification ..."), 2u);
    const auto reported = Events("analytics");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].properties, (platform::analytics::Properties{{"received", "first"}}));
    // Reports the record's id, "second", and not the message id "m2" that it replaced.
    EXPECT_EQ(reported[1].properties, (platform::analytics::Properties{{"received", "second"}}));
}

TEST_F(PushSlotTest, TakingFromAnEmptySlotGivesNothingAndLogsNothing) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(PushNotifications::EatPushNotification(), nullptr);
    EXPECT_EQ(PushNotifications::LatestNotification(), nullptr);
    EXPECT_TRUE(log.sink().Messages().empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(PushSlotTest, TakesRaceAStoringThreadWithoutLosingOrRepeatingARecord) {
    platform::analytics::Stop();  // keep the arrival events in memory: this is about the slot
    // Silences the info lines each of the 20000 arrivals would write; the level is put back once
    // the threads are done.
    engine::Log::SetLevel(engine::LogType::Error);
    constexpr int kCount = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= kCount; ++i)
            PushNotifications::OnMessageReceived(
                Msg(std::to_string(i), std::nullopt, {{"n", std::to_string(i)}}));
        // Set after the last store, so a loop that sees it can rely on every message having been
        // handed in.
        done = true;
    });
    std::vector<int> taken;
    while (!done) {
        if (auto r = PushNotifications::EatPushNotification()) {
            // A record is complete when taken: its id and its data agree.
            ASSERT_EQ(r->kvp.Find("n") ? r->kvp.Find("n")->value_or("") : "", r->id);
            taken.push_back(std::stoi(r->id));
        }
    }
    producer.join();
    // The loop may end between the last store and the next take, so one more take after the join
    // picks up a record still waiting.
    if (auto r = PushNotifications::EatPushNotification()) taken.push_back(std::stoi(r->id));
    engine::Log::SetLevel(engine::LogType::Info);
    ASSERT_FALSE(taken.empty());
    // Gaps are expected, since unread records are overwritten: 3, 7, 20000 would be a valid run.
    // Strictly rising numbers rule out a record taken twice or an older one coming back.
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT(taken[i - 1], taken[i]) << "taken twice or out of order";
    EXPECT_EQ(taken.back(),
              kCount);  // the last record is either taken at once or waits for the next take
    EXPECT_EQ(PushNotifications::EatPushNotification(), nullptr);
}

class PushSetUpTest : public KorvelTest {
  protected:
    // Gives the client a fresh configuration. It is shut down first, so nothing left running from
    // earlier set-up carries over, and port 0 leaves the choice of a free port to the system.
    void Configure(push::DependencyStatus status, bool endpoint = false) {
        push::ClientConfig config;
        config.dataFolder = dataDir;
        config.startEndpoint = endpoint;
        config.port = 0;
        config.dependencyStatus = status;
        push::Client::Shutdown();
        push::Client::Configure(config);
    }
};

TEST_F(PushSetUpTest, UnresolvedDependenciesAreLoggedAndNoMessageArrives) {
    Configure(push::DependencyStatus::UnavailableMissing);
    // Before Initialize the status is still the starting value, UnavailableOther, although the
    // client is configured with UnavailableMissing; the real status arrives only with the finished
    // check.
    EXPECT_EQ(PushNotifications::dependencyStatus(), push::DependencyStatus::UnavailableOther);
    engine::ScopedLogCapture log;
    PushNotifications::Initialize();
    push::Client::WaitIdle();
    EXPECT_EQ(PushNotifications::dependencyStatus(), push::DependencyStatus::UnavailableMissing);
    EXPECT_EQ(log.Count(engine::LogType::Error, "UnavailableMissing"), 1u);
    // A message put into the client after the failed check must not reach the slot, so the
    // listeners may be attached only when the dependencies are available.
    push::Client::Inject(Msg("lost", std::nullopt, {}));
    push::Client::WaitIdle();
    EXPECT_FALSE(PushNotifications::ReceivedNotification());
}

TEST_F(PushSetUpTest, AvailableClientDeliversMessagesAndTokensToTheListeners) {
    Configure(push::DependencyStatus::Available);
    engine::ScopedLogCapture log;
    PushNotifications::Initialize();
    push::Client::WaitIdle();
    // Initialize has to leave automatic token registration switched off.
    EXPECT_FALSE(push::Client::TokenRegistrationOnInitEnabled());
    EXPECT_TRUE(log.Contains("Push messaging initialized"));
    EXPECT_EQ(log.Count(engine::LogType::Info, "RequestPermissionAsync completed"), 1u);

    push::Client::Inject(Msg("m1", push::Notification{"T", "B"}, {{"show-page", "EndPage"}}));
    push::Client::WaitIdle();
    auto r = PushNotifications::EatPushNotification();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "m1");
    // The record that came through the client is the same as one built directly: notification
    // fields first, then the data.
    EXPECT_EQ(PairsOf(*r), (Pairs{{"title", "T"}, {"body", "B"}, {"show-page", "EndPage"}}));

    // The arrival of a token is logged, but its text must stay out of the log.
    PushNotifications::OnTokenReceived("desktop:secret-token");
    EXPECT_TRUE(log.Contains("registration token"));
    EXPECT_FALSE(log.Contains("secret-token"));
}

// An outcome forced on the permission request and the log lines it must cause, each with its level
// and expected exactly once.
struct OutcomeCase {
    const char* name;
    push::Outcome outcome;
    std::vector<std::pair<engine::LogType, std::string>> lines;
};
// Test names show the row name.
inline void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds on the set-up fixture for its Configure and adds the table of outcomes.
class PushOutcomeTest : public PushSetUpTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(PushOutcomeTest, PermissionOutcomesAreLoggedByTheTaskRules) {
    const OutcomeCase& k = GetParam();
    Configure(push::DependencyStatus::Available);
    // Has to be set before Initialize, which is what starts the permission request.
    push::Client::SetOutcome(push::Operation::RequestPermission, k.outcome);
    engine::ScopedLogCapture log;
    PushNotifications::Initialize();
    push::Client::WaitIdle();
    for (const auto& [type, text] : k.lines) EXPECT_EQ(log.Count(type, text), 1u) << text;
    // A canceled or failed request must not also be reported as completed.
    EXPECT_FALSE(log.Contains("RequestPermissionAsync completed"));
}

// For a failure the nested errors are logged one by one below a heading line. An error with a code
// is written as "Error.PermissionDenied: user said no", while one without a code is written as its
// message alone.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PushOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Canceled",
                    push::Outcome{push::TaskStatus::Canceled, {}},
                    {{engine::LogType::Info, "RequestPermissionAsync canceled."}}},
        OutcomeCase{
            "FailedWithNestedErrors",
            push::Outcome{
                push::TaskStatus::Faulted,
                {push::Error{std::nullopt,
                             "aggregate",
                             {push::Error{push::ErrorCode::PermissionDenied, "user said no", {}},
                              push::Error{std::nullopt, "plain failure", {}}}}}},
            {{engine::LogType::Error, "RequestPermissionAsync encounted an error."},
             {engine::LogType::Error, "Error.PermissionDenied: user said no"},
             {engine::LogType::Error, "plain failure"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushSetUpTest, AMalformedTopicIsLoggedWithTheClientsErrorCode) {
    Configure(push::DependencyStatus::Available);
    engine::ScopedLogCapture log;
    // The malformed topic is refused and the good one after it still goes through, so one failed
    // request does not block the next. Neither call needs Initialize here.
    PushNotifications::Subscribe("bad topic!");
    PushNotifications::Subscribe("news");
    push::Client::WaitIdle();
    // Only the code and the colon are matched; the wording after them is the client's own.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Error.InvalidArgument: "), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Info, "SubscribeAsync(news) completed"), 1u);
    EXPECT_EQ(push::Client::Topics(), std::vector<std::string>{"news"});
    PushNotifications::Unsubscribe("news");
    push::Client::WaitIdle();
    EXPECT_TRUE(push::Client::Topics().empty());
}

TEST_F(PushSetUpTest, AMessageSentToTheRunningEndpointLandsInTheSlot) {
    Configure(push::DependencyStatus::Available, true);
    PushNotifications::Initialize();
    push::Client::WaitIdle();
    // The configuration asked for port 0, so the port in use is known only once the endpoint runs
    // and is read back from the client.
    ASSERT_NE(push::Client::Port(), 0);
    // The sender is given the same data folder the client was configured with, along with the port
    // it is really listening on.
    const push::SendResult sent = push::SendToDataFolder(
        dataDir, push::Client::Port(), Msg("sent-1", std::nullopt, {{"show-menu", "true"}}));
    ASSERT_TRUE(sent.delivered) << sent.error;
    // Delivered means that the endpoint took the message; the listener may still have to run
    // before the record is in the slot.
    push::Client::WaitIdle();
    auto r = PushNotifications::EatPushNotification();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "sent-1");
    EXPECT_EQ(PairsOf(*r), (Pairs{{"show-menu", "true"}}));
}

}  // namespace
}  // namespace korvel::test
