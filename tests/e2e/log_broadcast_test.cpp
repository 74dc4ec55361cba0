// `korvel run --config` switches the debug log broadcast on: with a deployment that enables it
// towards 127.0.0.1, the run's log arrives as datagrams at a socket of the test; the shipped
// deployment and one without the section send nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"

namespace korvel::e2e {
namespace {

// Every datagram that reached a UDP socket on 127.0.0.1 (read once the run has ended).
class LoopbackReceiver {
  public:
    LoopbackReceiver() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays 0 from the zeroed struct, so the kernel picks a free one at bind.
        // getsockname then writes that choice back into the same struct, in network byte order.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackReceiver() { ::close(fd_); }
    int port() const { return port_; }
    // Takes what the kernel has queued on the socket, in arrival order, and stops after 100 ms
    // without a datagram. With nothing sent it costs that one wait and returns an empty list.
    std::vector<std::string> Drain() {
        std::vector<std::string> out;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0) {
            // 65536 bytes is more than a UDP payload can hold, so no datagram is cut short; the
            // resize below trims to the real length.
            std::string buffer(65536, '\0');
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < 0) break;
            buffer.resize(static_cast<std::size_t>(n));
            out.push_back(buffer);
        }
        return out;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class LogBroadcast : public E2eTest {
  protected:
    RunResult Run(const std::string& deployment) {
        const auto config = WriteScratch("deployment.json", deployment);
        return RunKorvel({"run", "--scene", AppScene().string(), "--backend", "null", "--frames",
                          "5", "--data-dir", dataDir.string(), "--config", config.string()});
    }
    // Bound when the fixture is built, before the run starts, so datagrams sent during the run
    // wait in the socket until Drain.
    LoopbackReceiver receiver;
};

TEST_F(LogBroadcast, TheDeploymentSwitchesItOnTowardsItsDestination) {
    nlohmann::ordered_json doc =
        nlohmann::ordered_json::parse(DeploymentJson("https://127.0.0.1:9"));
    doc["logBroadcast"] = {
        {"enabled", "true"}, {"address", "127.0.0.1"}, {"port", receiver.port()}};
    const RunResult run = Run(doc.dump(2));
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<std::string> datagrams = receiver.Drain();
    ASSERT_FALSE(datagrams.empty()) << run.output;
    bool announced = false;
    for (const std::string& d : datagrams) {
        // rfind with position 0 can match only at the start, which makes this a prefix test on
        // every datagram.
        EXPECT_TRUE(d.rfind("[LOG] ", 0) == 0 || d.rfind("[WARNING] ", 0) == 0 ||
                    d.rfind("[ERROR] ", 0) == 0)
            << d;
        announced = announced || d.find("Debug log broadcast to 127.0.0.1:") != std::string::npos;
    }
    EXPECT_TRUE(announced);
}

// Keeps the address and the live port of the receiver, so the flag is the only difference from the
// enabled case and silence can be put down to it.
TEST_F(LogBroadcast, OffWithoutTheSetting) {
    nlohmann::ordered_json doc =
        nlohmann::ordered_json::parse(DeploymentJson("https://127.0.0.1:9"));
    doc["logBroadcast"] = {
        {"enabled", "false"}, {"address", "127.0.0.1"}, {"port", receiver.port()}};
    const RunResult run = Run(doc.dump(2));
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(receiver.Drain().empty());
}

}  // namespace
}  // namespace korvel::e2e
