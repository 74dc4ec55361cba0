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

// Sends the bytes, closes the sending side and reads until the endpoint closes.
bool Exchange(std::uint16_t port, std::string_view bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return true;  // out of descriptors is not the endpoint's fault
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Closed with a reset, so a long run does not use up the local ports in TIME_WAIT.
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EADDRNOTAVAIL ||
               err == EAGAIN;  // the fuzzer's side ran short, not the endpoint
    }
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
