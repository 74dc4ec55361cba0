// Hostile push input: open-url values of every kind (only http and https ever reach the URL
// handler), show-page names that name nothing, malformed and oversize requests to the endpoint
// (each refusal one log line, the endpoint keeps serving), and a flood of 20,000 messages while
// frames run (the slot keeps one message; the figures are printed).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "platform/push/client.h"
#include "tests/korvel/app/pages_fixture.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;
using engine::LogType;

// `name` is what failure messages print in place of the value, since a `url` here may hold control
// bytes or run to 100,000 characters. `opens` tells whether exactly one open or none is expected.
struct UrlCase {
    const char* name;
    std::string url;
    bool opens;
};

class HostilePush : public PagesTest {
  protected:
    // Warnings and errors in `log` that are not one single line.
    static int MultiLine(const engine::ScopedLogCapture& log) {
        // Either CR or LF counts, so a bare carriage return is caught too. Info messages are left
        // out because they may quote input freely without being a refusal.
        int n = 0;
        for (const auto& m : const_cast<engine::ScopedLogCapture&>(log).sink().Messages())
            if (m.type != LogType::Info && m.text.find_first_of("\r\n") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(HostilePush, OnlyWebAddressesAreOpenedAndEachRefusalIsOneLine) {
    // The NUL case passes an explicit length because building a string from a plain literal would
    // stop at the NUL. The two over-long rows show that length alone does not decide: about
    // 100,000 characters still open behind https, while the same bulk behind javascript is
    // refused.
    const std::vector<UrlCase> cases = {
        {"https", "https://www.brand.example/news", true},
        {"http upper case", "HTTP://www.brand.example/", true},
        {"javascript", "javascript:alert(1)", false},
        {"file", "file:///etc/passwd", false},
        {"data", "data:text/html,<script>x</script>", false},
        {"intent", "intent://scan/#Intent;scheme=zxing;end", false},
        {"ftp", "ftp://files.example/x", false},
        {"mailto", "mailto:someone@example.com", false},
        {"no scheme", "www.brand.example", false},
        {"scheme only", "https:", false},
        {"one slash", "https:/x", false},
        {"options-looking", "--help", false},
        {"option then url", "-https://www.brand.example/", false},
        {"newline inside", "https://www.brand.example/\n--new-window", false},
        {"carriage return", "https://a.example/\r\nSet-Cookie: x", false},
        {"nul inside", std::string("https://a.example/\0x", 19), false},
        {"escape", "https://a.example/\x1b[2J", false},
        {"leading space", " https://a.example/", false},
        {"over-long", "https://a.example/" + std::string(100000, 'a'), true},
        {"over-long refused", "javascript:" + std::string(100000, 'a'), false},
    };
    BuildScene();
    for (const auto& c : cases) {
        // The scene is shared by all the cases, so the recorded opens are cleared and a new log
        // capture is made for each one; otherwise the exact counts below would include earlier
        // cases.
        platform::android::ClearRecorded();
        engine::ScopedLogCapture log;
        Push({{"open-url", c.url}});
        // The push has to be handled before the opened addresses and the log are read, so nothing
        // may be checked ahead of this call.
        Settle();
        const auto opened = Opened();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.name;
        for (const auto& url : opened) {
            std::string scheme = url.substr(0, url.find(':'));
            std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
            EXPECT_TRUE(scheme == "http" || scheme == "https") << c.name;
        }
        if (!c.opens) {
            EXPECT_EQ(log.Count(LogType::Warning, "refused to open"), 1u) << c.name;
            EXPECT_EQ(MultiLine(log), 0) << c.name << ": a refusal spans lines";
            for (const auto& m : log.sink().Messages())
                if (m.type != LogType::Info) {
                    // The bound matters for the last case, whose value is 100,011 characters long:
                    // a refusal that quoted it in full would fail here.
                    EXPECT_LT(m.text.size(), 400u) << c.name;
                }
        }
    }
}

TEST_F(HostilePush, ShowPageNamingNothingIsRefusedInOneLine) {
    BuildScene();
    // These cover a plain unknown name, a path-like one, a real-looking name with a trailing
    // newline, a very long one and one with a NUL in the middle. The length 9 is "Menu", the NUL
    // and "Page"; without it the string would end at "Menu".
    const std::vector<std::string> names = {"NoSuchPage", "../MenuPage", "MenuPage\n",
                                            std::string(5000, 'P'), std::string("Menu\0Page", 9)};
    for (const std::string& name : names) {
        engine::ScopedLogCapture log;
        // The current page is compared by pointer, so even a switch to another instance of the
        // same page class would be noticed.
        const Page* before = PageManager::CurrentPage();
        Push({{"show-page", name}});
        Settle();
        EXPECT_EQ(PageManager::CurrentPage(), before);
        // The name is cut to 20 characters in the failure message because one of them has 5,000.
        EXPECT_EQ(log.Count(LogType::Warning, "no page"), 1u) << name.substr(0, 20);
        EXPECT_EQ(MultiLine(log), 0);
        EXPECT_EQ(log.Count(LogType::Error), 0u);
    }
}

class HostileEndpoint : public KorvelTest {
  protected:
    // Replaces the push client's setup with an endpoint that has a known token. The order matters:
    // the old client is shut down, the token file is written and restricted, and only then is the
    // client configured and started.
    void SetUp() override {
        KorvelTest::SetUp();
        platform::push::Client::Shutdown();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the permissions change and before the client starts.
        std::ofstream(dataDir / platform::push::kTokenFileName) << kToken << "\n";
        std::filesystem::permissions(
            dataDir / platform::push::kTokenFileName,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        platform::push::ClientConfig config;
        config.dataFolder = dataDir;
        // Port 0 is a request for any free port; the number actually in use is read back from the
        // client below.
        config.port = 0;
        platform::push::Client::Configure(config);
        PushNotifications::Initialize();
        // The port becomes known some time after Initialize, so this polls for up to 200 x 10 ms,
        // about 2 seconds. If it is still 0, the assertion fails in SetUp and the test body does
        // not run.
        for (int i = 0; i < 200 && platform::push::Client::Port() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(platform::push::Client::Port(), 0);
        url = "http://127.0.0.1:" + std::to_string(platform::push::Client::Port()) +
              platform::push::kMessagePath;
    }
    // Builds a request with the valid token unless another is given. It cannot leave the header
    // out, so the missing-token case builds its request directly.
    engine::net::Request Post(const std::string& body, const std::string& token = kToken) {
        auto request = engine::net::Request::Post(url, body, "application/json");
        request.headers.emplace_back(platform::push::kTokenHeader, token);
        return request;
    }
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
    std::string url;
};

TEST_F(HostileEndpoint, MalformedAndOversizeRequestsAreRefusedInOneLineEach) {
    struct Case {
        const char* name;
        engine::net::Request request;
        long status;
    };
    auto hugeLength = Post("{}");
    hugeLength.headers.emplace_back("Content-Length", "1000000000000");
    // The sizes separate two refusals: the nested brackets total 3,000 bytes and must fail as bad
    // JSON with 400, while the 5,010-byte body must be turned away for its size with 413. The
    // token cases send a well-formed "{}", so the token is the sole reason for their 401.
    std::vector<Case> cases = {
        {"not json", Post("hello"), 400},
        {"array", Post("[1,2]"), 400},
        {"number data", Post(R"({"data": {"a": 1}})"), 400},
        {"nested data", Post(R"({"data": {"a": {"b": "c"}}})"), 400},
        {"deep nesting", Post(std::string(1500, '[') + std::string(1500, ']')), 400},
        {"oversize", Post(R"({"id": ")" + std::string(5000, 'x') + R"("})"), 413},
        {"wrong token", Post("{}", "nope"), 401},
        {"missing token", engine::net::Request::Post(url, "{}", "application/json"), 401},
    };
    for (auto& c : cases) {
        engine::net::Session session;  // a fresh connection: a refused request may close it
        engine::ScopedLogCapture log;
        const auto result = session.Perform(c.request);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.error << result.body;
        const std::string line = "refused a request (" + std::to_string(c.status) + ")";
        // The client may see the response before the server's thread has written its log line, so
        // this waits up to 100 x 2 ms for it.
        for (int i = 0; i < 100 && log.Count(LogType::Warning, line) == 0; ++i)
            std::this_thread::sleep_for(2ms);
        // (The unread body of an oversize request may add a "bad request" line of its own.)
        EXPECT_EQ(log.Count(LogType::Warning, line), 1u) << c.name;
        // Unlike MultiLine, this loop checks Info messages as well.
        for (const auto& m : log.sink().Messages()) {
            EXPECT_EQ(m.text.find('\n'), std::string::npos) << c.name;
            EXPECT_LT(m.text.size(), 400u) << c.name;
        }
    }
    // After eight refusals, a well-formed message on a new connection must still be accepted.
    engine::net::Session session;
    const auto ok = session.Perform(Post(R"({"id": "after", "data": {"show-menu": "1"}})"));
    EXPECT_EQ(ok.status, 200) << "the endpoint still serves";
}

TEST_F(HostileEndpoint, AFloodKeepsOneMessageAndTheFramesRunning) {
    constexpr int kThreads = 4, kPerThread = 5000;
    // Resident memory in kB, taken from the number after the six characters of "VmRSS:"; stol
    // skips the blanks and stops at the unit, so "VmRSS:   51200 kB" gives 51200. Returns 0 where
    // the line cannot be found.
    auto rss = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0L;
    };
    const long rssBefore = rss();
    std::atomic<int> accepted{0}, other{0};
    std::atomic<bool> done{false};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            // One session per thread, so the four senders do not share a connection.
            engine::net::Session session;
            for (int i = 0; i < kPerThread; ++i) {
                // Ids do not repeat across threads: thread 2 at i = 7 sends "f10007", and the
                // whole range is f0 to f19999.
                const auto r =
                    session.Perform(Post(R"({"id": "f)" + std::to_string(t * kPerThread + i) +
                                         R"(", "data": {"show-menu": "1"}})"));
                (r.status == 200 ? accepted : other)++;
            }
        });
    std::vector<double> frameMs;
    // Joining here would block the frames, so a helper thread waits for the senders. It sets
    // `done` last, after its final use of the captured locals, and the frame loop cannot end
    // before that.
    std::thread([&] {
        for (auto& s : senders) s.join();
        done = true;
    }).detach();
    while (!done) {
        const auto a = std::chrono::steady_clock::now();
        Frames(1);
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
                .count());
        // Paces the loop at about 60 frames a second, counted from the frame's start; a frame that
        // took longer than 16 ms is followed at once by the next. The sleep is outside the
        // measured time.
        std::this_thread::sleep_until(a + 16ms);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Messages already accepted may still be in progress, so the client must be idle before the
    // slot is examined.
    platform::push::Client::WaitIdle();
    // Replacing an unread message is not a refusal: all 20,000 requests must be answered with 200
    // even though one message remains.
    EXPECT_EQ(accepted.load(), kThreads * kPerThread);
    EXPECT_EQ(other.load(), 0);
    ASSERT_TRUE(PushNotifications::ReceivedNotification());
    // Taking the message empties the slot, so the check that follows would fail if a second one
    // had been queued.
    EXPECT_NE(PushNotifications::EatPushNotification(), nullptr);
    EXPECT_FALSE(PushNotifications::ReceivedNotification()) << "the slot holds one message";
    std::sort(frameMs.begin(), frameMs.end());
    // Needs the sorted vector. The index is rounded down: with 100 frames, p 0.99 gives 0.99 x 99
    // = 98.01, so element 98, and p 1.0 gives the last. Without frames the result is 0.
    const auto pct = [&](double p) {
        return frameMs.empty() ? 0 : frameMs[static_cast<std::size_t>(p * (frameMs.size() - 1))];
    };
    // Timings and memory are reported but not asserted, so a slow machine does not fail the test.
    std::printf(
        "[ flood    ] %d messages in %.1f s, %zu frames: frame work p50 %.2f ms p99 %.2f ms max "
        "%.2f ms, "
        "RSS %ld -> %ld kB\n",
        accepted.load(), seconds, frameMs.size(), pct(0.5), pct(0.99), pct(1.0), rssBefore, rss());
}

}  // namespace
}  // namespace korvel::test
