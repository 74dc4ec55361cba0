/*
 * Follows push messages from payload text to listener: parsing, the HTTP endpoint on the loopback
 * address, the sender that finds this endpoint through files in a data folder, and the
 * asynchronous tasks beside them. Client is used through static calls, so its state belongs to the
 * whole process and the tests that configure it pair Configure with Shutdown. Listeners are added
 * after Configure, and the port and token are read after that. Messages are delivered on another
 * thread, so tests call WaitIdle before they look at what arrived.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "platform/push/client.h"
#include "platform/push/message.h"
#include "platform/push/sender.h"

namespace {

using namespace std::chrono_literals;
using platform::push::Client;
using platform::push::Message;

// Two random numbers in the name keep test runs from meeting each other's token and port files.
// Removal is left to the caller.
std::filesystem::path FreshFolder() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("korvel-push-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct ParseCase {
    const char* name;
    const char* json;
    bool accepted;
};

class ParseMessageTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMessageTest, AcceptsOnlyWellFormedTextPayloads) {
    std::string error;
    auto m = platform::push::ParseMessage(GetParam().json, error);
    EXPECT_EQ(m.has_value(), GetParam().accepted) << error;
    if (!GetParam().accepted) {
        // A refusal has to come with a reason; for accepted payloads the error text is not
        // checked.
        EXPECT_FALSE(error.empty());
    }
}

// The id, the notification and the data may each be absent, and a null notification is accepted
// too. Data has to be a flat object of strings: the number 1 is refused, not turned into "1".
// BadUtf8 is an ordinary literal because a raw string would keep \xff as four characters instead
// of the single byte, which can't occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ParseMessageTest,
    ::testing::Values(
        ParseCase{"Full", R"({"id":"m1","notification":{"title":"T","body":"B"},"data":{"a":"1"}})",
                  true},
        ParseCase{"Empty", "{}", true},
        ParseCase{"NullNotification", R"({"notification":null})", true},
        ParseCase{"NumberDataValue", R"({"data":{"show-menu":1}})", false},
        ParseCase{"NestedDataValue", R"({"data":{"x":{"y":"z"}}})", false},
        ParseCase{"DataArray", R"({"data":["a","b"]})", false},
        ParseCase{"NumberTitle", R"({"notification":{"title":5}})", false},
        ParseCase{"NumberId", R"({"id":7})", false}, ParseCase{"TopLevelArray", "[]", false},
        ParseCase{"Truncated", R"({"data":{"a":"1")", false}, ParseCase{"NotJson", "hello", false},
        ParseCase{"BadUtf8", "{\"data\":{\"a\":\"\xff\xfe\"}}", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseMessage, KeepsDataOrderAndMissingNotificationParts) {
    std::string error;
    auto m = platform::push::ParseMessage(
        R"({"id":"42","notification":{"body":"only body"},"data":{"z":"1","a":"2","id":"x"}})",
        error);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->messageId, "42");
    ASSERT_TRUE(m->notification);
    EXPECT_FALSE(m->notification->title.has_value());
    EXPECT_EQ(m->notification->body.value_or(""), "only body");
    // Sorted keys would give a, id, z, so this order proves that the document's own order is kept.
    // The "id" inside data is a plain entry and does not disturb the message id "42".
    std::vector<std::pair<std::string, std::string>> want{{"z", "1"}, {"a", "2"}, {"id", "x"}};
    EXPECT_EQ(m->data, want);
    // A round trip through SerializeMessage shows that writing keeps the order as well.
    auto again = platform::push::ParseMessage(platform::push::SerializeMessage(*m), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, want);
}

// Runs a real endpoint in a folder of its own, with a listener that records each message together
// with the thread it arrived on.
class PushEndpointTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = FreshFolder();
        // Port 0 lets the endpoint take a free port, which is then read back through
        // Client::Port(), so no fixed number can collide with another program.
        Client::Configure({folder, 0, true, platform::push::DependencyStatus::Available});
        // The listener runs on the client's thread while the test reads from its own, hence the
        // lock. It captures this fixture, so the client must be shut down before the fixture goes.
        listenerId = Client::AddMessageListener([this](const Message& m) {
            std::lock_guard lock(mutex);
            received.push_back(m);
            threads.push_back(std::this_thread::get_id());
        });
        ASSERT_NE(Client::Port(), 0);
        // The token is the first line of its file; getline drops the line break, which must not
        // end up in the HTTP header.
        std::ifstream in(Client::TokenFile());
        std::getline(in, token);
    }
    // The client is stopped before the folder is deleted, because the running endpoint has its
    // token and port files there.
    void TearDown() override {
        Client::Shutdown();
        std::filesystem::remove_all(folder);
    }

    // Posts any body as it is, without the project's own sender, so that malformed payloads and
    // wrong tokens can reach the endpoint. An empty withToken leaves the header out altogether.
    // The result converts to false when no HTTP answer came, so it is checked before the status is
    // read.
    httplib::Result PostRaw(const std::string& body, const std::string& withToken) {
        httplib::Client c("127.0.0.1", Client::Port());
        httplib::Headers h;
        if (!withToken.empty()) h.emplace(platform::push::kTokenHeader, withToken);
        return c.Post(platform::push::kMessagePath, h, body, "application/json");
    }
    // Waiting comes before locking: the listener needs the same mutex, so waiting with it held
    // could block forever. The caller gets a copy that later deliveries don't change.
    std::vector<Message> Received() {
        Client::WaitIdle();
        std::lock_guard lock(mutex);
        return received;
    }

    std::filesystem::path folder;
    std::string token;
    int listenerId = 0;
    std::mutex mutex;
    std::vector<Message> received;
    // Filled in step with received: threads[i] is the thread that delivered received[i].
    std::vector<std::thread::id> threads;
};

TEST_F(PushEndpointTest, TokenFileIsOwnerOnlyAndStableAcrossRestarts) {
    struct stat st {};
    ASSERT_EQ(::stat(Client::TokenFile().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(token.size(), 32u);
    Client::Shutdown();
    Client::Configure({folder, 0, true, platform::push::DependencyStatus::Available});
    Client::AddMessageListener([](const Message&) {});
    std::string again;
    std::ifstream(Client::TokenFile()) >> again;
    // A token read before the restart stays usable after it.
    EXPECT_EQ(again, token);
}

TEST_F(PushEndpointTest, TokenFileOpenToOthersIsNarrowed) {
    // The endpoint is stopped first, so that the next start is what finds the file with mode 0644.
    Client::Shutdown();
    ::chmod((folder / platform::push::kTokenFileName).c_str(), 0644);
    // Capture begins after the first shutdown and before the new start, so the single warning
    // counted below comes from the restart.
    engine::ScopedLogCapture log;
    Client::Configure({folder, 0, true, platform::push::DependencyStatus::Available});
    Client::AddMessageListener([](const Message&) {});
    struct stat st {};
    ASSERT_EQ(::stat(Client::TokenFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "owner-only"), 1u);
}

TEST_F(PushEndpointTest, MessageFromAnotherThreadReachesTheListenerOnTheClientThread) {
    Message m;
    m.messageId = "m-1";
    // A title without a body: the missing part must still be missing on arrival, not turn into an
    // empty string.
    m.notification = platform::push::Notification{"Hello", std::nullopt};
    // An empty value and a URL with its own ? and = must both arrive unchanged.
    m.data = {{"show-menu", ""}, {"open-url", "https://example.org/a?b=c"}};
    platform::push::SendResult result;
    // Only the folder tells the sender where to go, so port and token have to be found there. The
    // result is written on the sender thread and read after join, which makes a lock unnecessary.
    std::thread sender([&] { result = platform::push::SendToDataFolder(folder, std::nullopt, m); });
    sender.join();
    ASSERT_TRUE(result.delivered) << result.error;
    auto got = Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].messageId, "m-1");
    EXPECT_EQ(got[0].notification->title.value_or(""), "Hello");
    EXPECT_FALSE(got[0].notification->body.has_value());
    EXPECT_EQ(got[0].data, m.data);
    // Received() has already waited for the delivery, so threads[0] exists and belongs to got[0].
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

// A signal caught by the listener thread while it waits in accept() ends that call with EINTR;
// the endpoint must go on answering on its port, however many times that happens.
TEST_F(PushEndpointTest, KeepsListeningAfterAnInterruptedAccept) {
    struct sigaction action {};
    // The handler does nothing but has to exist: by default SIGUSR1 would end the process, and an
    // ignored signal would not interrupt accept().
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking calls end with EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    // Kept for comparison, since an endpoint that came back on another port would answer too but
    // would be lost to senders that know the old one.
    const std::uint16_t port = Client::Port();
    for (int round = 0; round < 3; ++round) {
        // Every thread of this process but this one, the listener among them.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            // The entries of /proc/self/task are named after thread ids.
            const pid_t tid = std::stoi(entry.path().filename().string());
            // tgkill aims at one thread. A signal sent to the process as a whole could be taken by
            // whichever thread the kernel picks, and the listener might never see it.
            if (tid != static_cast<pid_t>(::syscall(SYS_gettid)))
                ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR1);
        }
        // Gives the listener time to leave accept() and return to it before the request is made.
        std::this_thread::sleep_for(50ms);
        auto res = PostRaw(R"({"id":"after-signal"})", token);
        ASSERT_TRUE(res) << "round " << round << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(Client::Port(), port);
    }
    ::sigaction(SIGUSR1, &previous, nullptr);
    // One message for each of the three rounds: none was lost and none came twice.
    EXPECT_EQ(Received().size(), 3u);
}

struct RefusalCase {
    const char* name;
    int bodyBytes;     // > 0: a valid payload padded to this size
    const char* body;  // used when bodyBytes == 0
    bool rightToken;
    int status;
};

class PushRefusalTest : public PushEndpointTest,
                        public ::testing::WithParamInterface<RefusalCase> {};

// Builds valid JSON of exactly size bytes; the text is plain ASCII, so one x is one byte. Head and
// tail take 25 and 3 bytes, so 4096 gives 4068 x's. The size must be at least 28, because the
// subtraction is unsigned and a smaller one would wrap to a huge count.
std::string PaddedPayload(int size) {
    std::string head = R"({"id":"p","data":{"pad":")";
    std::string tail = R"("}})";
    return head + std::string(static_cast<std::size_t>(size) - head.size() - tail.size(), 'x') +
           tail;
}

TEST_P(PushRefusalTest, RefusesWithAnHttpErrorAndALogLineAndNeverDelivers) {
    const RefusalCase& c = GetParam();
    // Opened before the request so that its warnings are counted for this case alone.
    engine::ScopedLogCapture log;
    std::string body = c.bodyBytes > 0 ? PaddedPayload(c.bodyBytes) : c.body;
    // The wrong token is not empty, which keeps this case apart from a request without the header.
    auto res =
        PostRaw(body, c.rightToken ? token : std::string("0123456789abcdef0123456789abcdef"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 200) {
        EXPECT_EQ(Received().size(), 1u);
        EXPECT_EQ(log.Count(engine::LogType::Warning, "Push endpoint refused"), 0u);
    } else {
        // Received() waits until the client is idle, so a message that was wrongly accepted would
        // have had time to show up.
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(log.Count(engine::LogType::Warning, "Push endpoint refused"), 1u);
    }
}

// The size limit includes 4096 itself: that body is delivered, and 4097 is the first size answered
// with 413. The small bodies isolate the other causes, a wrong token giving 401 and a bad payload
// giving 400.
INSTANTIATE_TEST_SUITE_P(
    Requests, PushRefusalTest,
    ::testing::Values(RefusalCase{"Exactly4KiB", 4096, "", true, 200},
                      RefusalCase{"OneByteOver4KiB", 4097, "", true, 413},
                      RefusalCase{"WrongToken", 0, R"({"id":"a"})", false, 401},
                      RefusalCase{"MalformedJson", 0, R"({"id":)", true, 400},
                      RefusalCase{"NumberDataValue", 0, R"({"data":{"k":3}})", true, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushEndpointTest, MissingTokenIsRefused) {
    auto res = PostRaw(R"({"id":"a"})", "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_TRUE(Received().empty());
}

TEST_F(PushEndpointTest, SendWithoutARunningAppFailsClearly) {
    // Port 0 is no port to connect to, although the fixture's endpoint is up on another one. The
    // failure comes back in the result with a text.
    auto result = platform::push::SendPayload(0, token, "{}");
    EXPECT_FALSE(result.delivered);
    EXPECT_FALSE(result.error.empty());
}

// Skips leading white space, then takes one line without its line break. A file that can't be
// opened gives an empty string.
std::string ReadLine(const std::filesystem::path& path) {
    std::string line;
    std::getline(std::ifstream(path) >> std::ws, line);
    return line;
}

// Another app's endpoint already on the configured port (with the socket options a default
// server uses): this app's endpoint must not share the port but take a free one, record it in
// its own data folder and find it there when sending; once stopped it leaves no port behind.
TEST(PushEndpointPort, TakenPortGivesAFreeOneRecordedInTheDataFolder) {
    // Plays the other app: it answers 401 and counts, so a message that went astray would both
    // fail to deliver and show in otherRequests.
    httplib::Server other;
    std::atomic<int> otherRequests{0};
    other.Post(platform::push::kMessagePath, [&](const httplib::Request&, httplib::Response& res) {
        ++otherRequests;
        res.status = 401;
    });
    // Binding happens before the thread starts, so the port is already taken and known when the
    // client is configured with it.
    const int taken = other.bind_to_any_port("127.0.0.1");
    ASSERT_GT(taken, 0);
    std::thread otherThread([&] { other.listen_after_bind(); });
    while (!other.is_running()) std::this_thread::sleep_for(1ms);

    const auto folder = FreshFolder();
    Client::Configure({folder, static_cast<std::uint16_t>(taken), true,
                       platform::push::DependencyStatus::Available});
    // Atomic because the listener counts on the client's thread while the test reads the value
    // here.
    std::atomic<int> delivered{0};
    Client::AddMessageListener([&](const Message&) { ++delivered; });
    const std::uint16_t port = Client::Port();
    EXPECT_NE(port, 0);
    EXPECT_NE(port, taken);
    EXPECT_EQ(ReadLine(folder / platform::push::kPortFileName), std::to_string(port));
    // On a shared port the connections could go to either server and one success might be luck, so
    // several messages are sent.
    for (int i = 0; i < 4; ++i) {
        const auto result =
            platform::push::SendToDataFolder(folder, std::nullopt, Message{"m", std::nullopt, {}});
        EXPECT_TRUE(result.delivered) << result.error;
    }
    Client::WaitIdle();
    EXPECT_EQ(delivered.load(), 4);
    EXPECT_EQ(otherRequests.load(), 0);

    Client::Shutdown();
    EXPECT_FALSE(std::filesystem::exists(folder / platform::push::kPortFileName));
    const auto after =
        platform::push::SendToDataFolder(folder, std::nullopt, Message{"m", std::nullopt, {}});
    EXPECT_FALSE(after.delivered);
    EXPECT_NE(
        after.error.find("no push endpoint is running for the data folder " + folder.string()),
        std::string::npos)
        << after.error;
    // stop() makes listen_after_bind return; without it the join would wait forever.
    other.stop();
    otherThread.join();
    std::filesystem::remove_all(folder);
}

// A data folder where no endpoint runs, told apart from a refusal.
struct NoEndpointCase {
    const char* name;
    bool token;
    const char* port;  // the port file's text, or null for none
    const char* expected;
};

class PushSendWithoutEndpoint : public ::testing::TestWithParam<NoEndpointCase> {};

TEST_P(PushSendWithoutEndpoint, SaysNoEndpointRunsForTheFolder) {
    const NoEndpointCase& c = GetParam();
    const auto folder = FreshFolder();
    if (c.token)
        std::ofstream(folder / platform::push::kTokenFileName) << std::string(64, 'a') << "\n";
    if (c.port) std::ofstream(folder / platform::push::kPortFileName) << c.port << "\n";
    const auto result =
        platform::push::SendToDataFolder(folder, std::nullopt, Message{"m", std::nullopt, {}});
    // The result holds its own text, so the folder can go before the checks.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(result.delivered);
    // Status 0 means that no HTTP answer came at all, unlike a refusal, which carries a code such
    // as 401.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
}

// Each case has a text of its own for what the folder lacks, so a user can tell a stopped app from
// a port file left behind or one that can't be read.
INSTANTIATE_TEST_SUITE_P(
    Folders, PushSendWithoutEndpoint,
    ::testing::Values(
        // An app without push messages never starts its endpoint: no files at all.
        NoEndpointCase{"NothingThere", false, nullptr,
                       "no push endpoint is running for the data folder"},
        // An earlier endpoint has stopped: its token stays, its port file went.
        NoEndpointCase{"TokenOnly", true, nullptr,
                       "no push endpoint is running for the data folder"},
        // An app that was killed left its port file; nothing listens there (port 1 is never ours).
        NoEndpointCase{"StalePortFile", true, "1", "nothing answers on 127.0.0.1:1"},
        NoEndpointCase{"GarbledPortFile", true, "port", "holds no port"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the tasks, topics, tokens and injected messages; none of these tests sends anything over
// HTTP.
class PushTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Client::Configure({FreshFolder(), 0, false, platform::push::DependencyStatus::Available});
    }
    void TearDown() override { Client::Shutdown(); }
};

TEST_F(PushTaskTest, DependencyCheckReportsTheConfiguredStatus) {
    auto ok = Client::CheckAndFixDependenciesAsync();
    ok.Wait();
    EXPECT_EQ(ok.Result(), platform::push::DependencyStatus::Available);
    // The status is part of the configuration, so a different one needs a shutdown and a new
    // Configure.
    Client::Shutdown();
    Client::Configure(
        {FreshFolder(), 0, false, platform::push::DependencyStatus::UnavailableMissing});
    auto missing = Client::CheckAndFixDependenciesAsync();
    missing.Wait();
    EXPECT_STREQ(platform::push::DependencyStatusName(*missing.Result()), "UnavailableMissing");
}

TEST_F(PushTaskTest, TopicsSubscribeUnsubscribeAndRefuseMalformedNames) {
    auto sub = Client::SubscribeAsync("news.daily");
    sub.Wait();
    EXPECT_TRUE(sub.IsCompleted());
    EXPECT_EQ(Client::Topics(), std::vector<std::string>{"news.daily"});
    // The space and the slash make this name malformed. The task still ends normally for Wait(),
    // and the refusal is found in its faulted state.
    auto bad = Client::SubscribeAsync("no spaces/allowed");
    bad.Wait();
    ASSERT_TRUE(bad.IsFaulted());
    // Errors can be nested, so Flatten is used to get at the single cause.
    auto errors = platform::push::Flatten(bad.Errors());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, platform::push::ErrorCode::InvalidArgument);
    auto unsub = Client::UnsubscribeAsync("news.daily");
    unsub.Wait();
    EXPECT_TRUE(Client::Topics().empty());
}

TEST_F(PushTaskTest, ChosenOutcomesAndContinuationsAfterTheEnd) {
    // The outcome is chosen before the request starts, and the task then ends with it.
    Client::SetOutcome(platform::push::Operation::RequestPermission,
                       {platform::push::TaskStatus::Canceled, {}});
    auto canceled = Client::RequestPermissionAsync();
    canceled.Wait();
    EXPECT_TRUE(canceled.IsCanceled());

    // An outer error without a code that holds two others. Flatten drops the outer one and lists
    // the inner two in order; the first counts as a client error because it has a code, the second
    // has none.
    platform::push::Error nested{
        std::nullopt,
        "outer",
        {{platform::push::ErrorCode::Unavailable, "offline", {}}, {std::nullopt, "plain", {}}}};
    Client::SetOutcome(platform::push::Operation::Subscribe,
                       {platform::push::TaskStatus::Faulted, {nested}});
    // The topic name is well formed, so the fault can only come from the chosen outcome.
    auto failed = Client::SubscribeAsync("t");
    failed.Wait();
    auto flat = platform::push::Flatten(failed.Errors());
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_TRUE(flat[0].IsClientError());
    EXPECT_FALSE(flat[1].IsClientError());

    // A plain bool is enough, because the continuation has to run before ContinueWith returns.
    bool ran = false;
    failed.ContinueWith([&](const platform::push::VoidTask& t) { ran = t.IsFaulted(); });
    EXPECT_TRUE(ran) << "a continuation on an ended task runs at once";
}

TEST_F(PushTaskTest, TokenReachesListenersOnlyWhenRegistrationIsOn) {
    std::atomic<int> tokens{0};
    // Switched off before the listener is added, so that no token can slip through in between.
    Client::SetTokenRegistrationOnInitEnabled(false);
    Client::AddTokenListener([&](const std::string& t) {
        EXPECT_FALSE(t.empty());
        ++tokens;
    });
    // Gives an unwanted token the chance to arrive before the count is checked to be zero.
    Client::WaitIdle();
    EXPECT_EQ(tokens, 0);
    Client::SetTokenRegistrationOnInitEnabled(true);
    Client::WaitIdle();
    EXPECT_EQ(tokens, 1);
}

TEST_F(PushTaskTest, InjectedMessagesArriveInOrder) {
    std::vector<std::string> ids;
    // The ids are written by the listener and read only after WaitIdle, when all three deliveries
    // are over.
    Client::AddMessageListener([&](const Message& m) { ids.push_back(m.messageId); });
    for (const char* id : {"a", "b", "c"}) Client::Inject(Message{id, std::nullopt, {}});
    Client::WaitIdle();
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
