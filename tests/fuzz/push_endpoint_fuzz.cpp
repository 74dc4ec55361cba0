// The push endpoint: arbitrary bytes sent as one HTTP request (request line, headers, body) to
// the real endpoint on 127.0.0.1, its token known from a prepared data folder. Seeds carry the
// token "0123456789abcdef0123456789abcdef" so the fuzzer reaches the payload checks. Every answer
// must come back (the endpoint survives) and every delivered message must parse.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/push/client.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

std::uint16_t StartEndpoint() {
    const std::filesystem::path folder = fuzz::ScratchFolder() + "/push";
    std::filesystem::create_directories(folder);
    {
        std::ofstream token(folder / platform::push::kTokenFileName);
        token << kToken << "\n";
    }
    std::filesystem::permissions(
        folder / platform::push::kTokenFileName,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    platform::push::ClientConfig config;
    config.dataFolder = folder;
    config.port = 0;
    platform::push::Client::Configure(config);
    platform::push::Client::AddMessageListener([](const platform::push::Message&) {});
    return platform::push::Client::Port();
}

// A connected socket to the endpoint, or -1. A connect can fail for reasons of the fuzzer's own
// side: libFuzzer's timer signal (SIGALRM, no SA_RESTART) interrupting it (EINTR), local ports
// or descriptors running short. Those are tried again with a new socket for a few seconds; only
// a refusal (nobody listens any more) or a failure that lasts is the endpoint's.
int Connect(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int err = 0;
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd >= 0) {
            timeval timeout{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            // Closed with a reset where the endpoint has not closed first. Where it has (after
            // our half-close), the socket ends in TIME_WAIT; Linux reuses those ports for
            // loopback connects (net.ipv4.tcp_tw_reuse, 2 by default), so a run of millions of
            // connections holds steady at some ten thousand of them.
            linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return fd;
            err = errno;
            ::close(fd);
        } else {
            err = errno;
        }
        if (err != EINTR && err != EAGAIN && err != EADDRNOTAVAIL && err != EMFILE &&
            err != ENFILE && err != ENOBUFS && err != ETIMEDOUT)
            break;
        // Each retried failure is printed, so a run's log shows what the fuzzer's side ran into.
        std::fprintf(stderr, "push_endpoint_fuzz: connect failed (%s); trying again\n",
                     std::strerror(err));
        ::usleep(10000);
    }
    std::fprintf(stderr, "push_endpoint_fuzz: cannot connect to 127.0.0.1:%u: %s\n",
                 static_cast<unsigned>(port), std::strerror(err));
    return -1;
}

// Sends the bytes, closes the sending side and reads until the endpoint closes.
bool Exchange(std::uint16_t port, std::string_view bytes) {
    const int fd = Connect(port);
    if (fd < 0) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static const std::uint16_t port = StartEndpoint();
    if (port == 0) __builtin_trap();
    if (!Exchange(port, fuzz::Text(data, size))) __builtin_trap();
    return 0;
}
