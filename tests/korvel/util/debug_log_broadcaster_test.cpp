// DebugLogBroadcaster: every log message as one datagram to the deployment's destination (here
// only ever 127.0.0.1, read back from a socket of the test), the datagram layout, the size limit,
// send failures reported once per kind without feeding the log, and off unless switched on.
#include "korvel/util/debug_log_broadcaster.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/scene/world.h"
#include "korvel/util/log_broadcast_settings.h"
#include "korvel/util/log_datagram_sender.h"
#include "platform/deploy/deployment.h"

namespace korvel {
namespace {

// A UDP socket on 127.0.0.1 at a free port.
class Receiver {
  public:
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then reads back the port chosen. Tests running side by side therefore do not compete for a
    // fixed port.
    Receiver() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // The socket address holds the port in network byte order.
        port_ = ntohs(a.sin_port);
        // One mebibyte is requested so that large datagrams can wait in the socket until the test
        // reads them.
        const int size = 1 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~Receiver() { ::close(fd_); }
    int port() const { return port_; }
    // The next datagram, or nothing within `ms` milliseconds.
    std::optional<std::string> Next(int ms = 1000) {
        pollfd p{fd_, POLLIN, 0};
        // Zero means the time ran out and a negative result means poll failed; both count as no
        // datagram.
        if (::poll(&p, 1, ms) <= 0) return std::nullopt;
        // Larger than the biggest UDP payload over IPv4, 65507 bytes, so recv never cuts a
        // datagram short and the size checks see its true length.
        std::string buffer(70000, '\0');
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0) return std::nullopt;
        // Trims the buffer to what arrived. An empty datagram gives an empty string, which differs
        // from the nullopt of a timeout.
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// The deployment is pointed at the test's own socket before a test body can create a broadcaster,
// so nothing is sent beyond this machine.
class BroadcasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::deploy::Deployment d;
        d.Set("logBroadcast.address", "127.0.0.1");
        d.Set("logBroadcast.port", std::to_string(receiver.port()));
        platform::deploy::SetCurrent(d);
    }
    // The forced send error is static and would carry over into the next test, so it is cleared
    // first. The world goes next, while the deployment it was using is still set, and only then is
    // the deployment blanked.
    void TearDown() override {
        LogDatagramSender::FailSendsWith(0);
        world.reset();
        platform::deploy::SetCurrent(platform::deploy::Deployment{});
    }
    // The object is inactive while the component is added and its flag set, so activation already
    // sees the chosen flag and not the component's default.
    DebugLogBroadcaster* Broadcaster(bool enabled) {
        engine::SceneObject* o = world->CreateObject("Broadcaster");
        o->SetActive(false);
        auto* b = o->AddComponent<DebugLogBroadcaster>();
        b->SetEnabled(enabled);
        o->SetActive(true);
        return b;
    }
    Receiver receiver;
    // Held by pointer so that TearDown can destroy it before the deployment is reset.
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
};

TEST_F(BroadcasterTest, EachMessageIsOneDatagramInTheBroadcastLayout) {
    DebugLogBroadcaster* b = Broadcaster(true);
    EXPECT_EQ(b->broadcastPort, receiver.port())
        << "the deployment's port unless the scene sets one";
    ASSERT_TRUE(b->IsSending());
    // The title is followed by a line feed and four spaces, and each line feed inside the stack
    // text gains two spaces after it. That is why the datagram ends in two spaces after "line B".
    engine::Log::Write(engine::LogType::Warning, "T", "line A\nline B\n");
    EXPECT_EQ(receiver.Next(), "[WARNING] T\n    line A\n  line B\n  ");
    engine::Log::Info("hello");
    EXPECT_EQ(receiver.Next(), "[LOG] hello\n    ")
        << "an empty stack trace keeps the line feed and spaces";
    engine::Log::Error("bad");
    const auto error = receiver.Next();
    ASSERT_TRUE(error);
    // Only the start is compared, because the stack text holds a source line number that moves
    // whenever this test file is edited.
    EXPECT_EQ(error->rfind("[ERROR] bad\n    ", 0), 0u);
    EXPECT_NE(error->find("debug_log_broadcaster_test.cpp:"), std::string::npos)
        << "the caller's file and line";

    b->SetEnabled(false);
    EXPECT_FALSE(b->IsSending());
    engine::Log::Info("after");
    // Proving silence costs the whole wait, hence 200 ms in place of the default second.
    EXPECT_FALSE(receiver.Next(200)) << "nothing while disabled";
}

TEST_F(BroadcasterTest, OffUnlessSwitchedOn) {
    Broadcaster(false);
    engine::Log::Info("quiet");
    EXPECT_FALSE(receiver.Next(200));
    std::string error;
    // An empty deployment is valid and yields settings, not an error: switched off, with the
    // limited broadcast address as destination.
    const auto defaults = LogBroadcastSettings::From(platform::deploy::Deployment{}, error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->enabled);
    EXPECT_EQ(defaults->address, "255.255.255.255");
    EXPECT_EQ(defaults->port, 9999);
}

TEST_F(BroadcasterTest, AMessageOverTheDatagramLimitIsCutOnACharacterBoundary) {
    Broadcaster(true);
    // The text alone runs 5000 bytes past the limit, before the level prefix is added, so the
    // message cannot go out whole.
    std::string long_text(LogDatagramSender::kMaxDatagramBytes, 'x');
    long_text.replace(LogDatagramSender::kMaxDatagramBytes - 20, 2,
                      "\xC3\xA9");  // a two-byte character
    long_text += std::string(5000, 'y');
    engine::Log::Info(long_text);
    const auto got = receiver.Next();
    ASSERT_TRUE(got);
    EXPECT_LE(got->size(), LogDatagramSender::kMaxDatagramBytes);
    EXPECT_EQ(got->rfind("[LOG] xxx", 0), 0u);
    // A limit of 3 falls between the two bytes of the last character, so both are dropped and two
    // bytes remain, one under the limit.
    EXPECT_EQ(LogDatagramSender::Cut("ab\xC3\xA9", 3), "ab") << "never half a character";
    engine::Log::Info("next");
    EXPECT_EQ(receiver.Next(), "[LOG] next\n    ") << "and the sender carries on";
}

TEST_F(BroadcasterTest, SendFailuresAreReportedOncePerKindAndNeverFeedTheLog) {
    Broadcaster(true);
    // Capturing starts after the broadcaster exists, so the total further down counts only
    // messages written from here on.
    engine::ScopedLogCapture log;
    // Makes sends fail with the given errno without touching the network; 0 restores normal
    // sending.
    LogDatagramSender::FailSendsWith(ENETUNREACH);
    for (int i = 0; i < 5; ++i) engine::Log::Info("lost " + std::to_string(i));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "could not be sent"), 1u);
    // A different errno counts as a new kind and earns its own warning, while the five ENETUNREACH
    // failures before it shared one.
    LogDatagramSender::FailSendsWith(EMSGSIZE);
    engine::Log::Info("lost again");
    engine::Log::Info("and again");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "could not be sent"), 2u)
        << "one per kind of failure";
    EXPECT_EQ(log.sink().Messages().size(), 7u + 2u)
        << "the seven messages and two warnings, no more";
    LogDatagramSender::FailSendsWith(0);
    engine::Log::Info("back");
    // Datagrams arrive in the socket's queue in order, so reading "back" first shows that nothing
    // from the failing spell was held and sent later.
    EXPECT_EQ(receiver.Next(), "[LOG] back\n    ")
        << "the failure warnings themselves were never sent";
}

// Checking happens in two stages. The loader refuses a port of 70000 by its range, whereas port 0,
// a host name and "yes" pass the loader and are refused by LogBroadcastSettings::From.
TEST(BroadcasterDeployment, TheDestinationIsADeploymentSettingCheckedAtLoad) {
    auto parse = [](const std::string& section) {
        return platform::deploy::Parse("{\"logBroadcast\": " + section + "}", "deployment",
                                       LogBroadcastSettings::Keys());
    };
    auto ok = parse(R"({"enabled": "true", "address": "127.0.0.1", "port": 5005})");
    ASSERT_TRUE(ok.ok()) << ok.error;
    std::string error;
    const auto on = LogBroadcastSettings::From(*ok.deployment, error);
    ASSERT_TRUE(on) << error;
    EXPECT_TRUE(on->enabled);
    EXPECT_EQ(on->address, "127.0.0.1");
    EXPECT_EQ(on->port, 5005);
    // With the whole section absent the load still succeeds, so these keys are optional.
    auto none = platform::deploy::Parse("{}", "deployment", LogBroadcastSettings::Keys());
    ASSERT_TRUE(none.ok()) << none.error;
    const auto defaults = LogBroadcastSettings::From(*none.deployment, error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->enabled);
    EXPECT_EQ(defaults->port, 9999);
    EXPECT_FALSE(parse(R"({"port": 70000})").ok()) << "the loader checks the port's range";
    for (const char* bad :
         {R"({"address": "localhost"})", R"({"port": 0})", R"({"enabled": "yes"})"}) {
        auto loaded = parse(bad);
        ASSERT_TRUE(loaded.ok()) << bad;
        // Emptied each time round so that the message of an earlier bad value cannot satisfy the
        // check for this one.
        error.clear();
        EXPECT_FALSE(LogBroadcastSettings::From(*loaded.deployment, error)) << bad;
        EXPECT_NE(error.find("logBroadcast."), std::string::npos) << error;
    }
}

// Guards the shipped content from both sides: the deployment must leave the switch off, and no
// scene may mention the component at all.
TEST(BroadcasterShipped, NoShippedSceneOrDeploymentSwitchesItOn) {
    const std::filesystem::path content = engine::Folders::ContentRoot();
    std::string deployment;
    ASSERT_TRUE(std::ifstream(content / "deployment.json").good());
    auto loaded = platform::deploy::Load((content / "deployment.json").string(),
                                         LogBroadcastSettings::Keys());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    std::string error;
    const auto shipped = LogBroadcastSettings::From(*loaded.deployment, error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_FALSE(shipped->enabled);
    EXPECT_EQ(shipped->port, 9999);
    // A missing scenes folder makes the iterator throw, so the test fails instead of passing with
    // nothing searched.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // The file is searched as raw text and not parsed, so the name is found at whatever depth
        // of the scene it stands.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("DebugLogBroadcaster"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace korvel
