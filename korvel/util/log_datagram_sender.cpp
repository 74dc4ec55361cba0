/*
 * Forwards log messages as UDP datagrams. Open builds a channel around a socket and subscribes a
 * listener that shares it; each message then passes through Deliver, which formats it, cuts it to
 * size and sends it under the channel's lock. Closing unsubscribes first and then shuts the
 * socket, so a message already on its way finds a closed channel and is dropped quietly. A
 * per-thread flag stops the sender's own warnings from coming back in as new messages.
 */
#include "korvel/util/log_datagram_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace korvel {

namespace {
// Set while this thread sends, so the sender's own warnings (and anything else logged meanwhile)
// are not sent again.
thread_local bool tSending = false;
// Shared by all senders and atomic, because a send may read it on one thread while another sets
// it.
std::atomic<int> gInjectedFailure{0};
}  // namespace

void LogDatagramSender::FailSendsWith(int error) {
    gInjectedFailure = error;
}

struct LogDatagramSender::Channel {
    std::mutex mutex;
    int socket = -1;
    std::uint32_t address = 0;  // network order
    std::uint16_t port = 0;     // network order
    std::set<int> reportedFailures;

    ~Channel() {
        if (socket >= 0) ::close(socket);
    }
    // Takes the same lock as Send, so the descriptor is not closed in the middle of a sendto.
    // Setting it to -1 turns later sends into no-ops and keeps the destructor from closing the
    // number again.
    void Close() {
        std::lock_guard lock(mutex);
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
    // Sends one datagram; the error number of a failure not reported before, else 0.
    int Send(const std::string& datagram) {
        std::lock_guard lock(mutex);
        if (socket < 0) return 0;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = port;
        ssize_t sent = -1;
        if (const int injected = gInjectedFailure.load(); injected != 0)
            errno = injected;
        else
            sent = ::sendto(socket, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // The insert succeeds once per error number: a first ENETUNREACH is returned, a second
        // gives 0. The set lives in the channel, so reopening starts the reporting afresh.
        if (sent < 0 && reportedFailures.insert(errno).second) return errno;
        return 0;
    }
};

LogDatagramSender::~LogDatagramSender() {
    Close();
}

bool LogDatagramSender::Open(const std::string& address, int port) {
    // Drops any earlier subscription first, or each message would go out twice after a second
    // Open. A refused address therefore also leaves the sender closed.
    Close();
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1 || port < 1 || port > 65535) {
        engine::Log::Error("DebugLogBroadcaster: the destination " + address + ":" +
                           std::to_string(port) + " is not an IPv4 address and port");
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        engine::Log::Error(std::string("DebugLogBroadcaster: no UDP socket: ") +
                           std::strerror(errno));
        return false;
    }
    const int on = 1;
    // The default destination is the broadcast address, which needs the permission.
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    auto channel = std::make_shared<Channel>();
    channel->socket = s;
    channel->address = parsed.s_addr;
    channel->port = htons(static_cast<std::uint16_t>(port));
    channel_ = channel;
    // The listener holds its own reference to the channel and does not capture this, so a call
    // still running does not depend on the sender's lifetime.
    listener_ = engine::Log::AddListener([channel](const engine::LogMessage& m) {
        Deliver(*channel, m.text, m.stackTrace, m.type);
    });
    return true;
}

void LogDatagramSender::Close() {
    if (listener_ >= 0) engine::Log::Remove(listener_);
    listener_ = -1;
    if (channel_) channel_->Close();
    channel_.reset();
}

bool LogDatagramSender::IsOpen() const {
    return channel_ != nullptr;
}

std::string LogDatagramSender::Format(const std::string& condition, const std::string& stackTrace,
                                      engine::LogType type) {
    const char* name = "LOG";
    if (type == engine::LogType::Warning) name = "WARNING";
    if (type == engine::LogType::Error) name = "ERROR";
    std::string trace;
    // A trace of "a\nb" becomes "a\n  b", which lines up continuation lines under the first one's
    // indent.
    for (char c : stackTrace) {
        trace += c;
        if (c == '\n') trace += "  ";
    }
    return std::string("[") + name + "] " + condition + "\n    " + trace;
}

std::string LogDatagramSender::Cut(std::string datagram, std::size_t limit) {
    if (datagram.size() <= limit) return datagram;
    // With limit 4 and "abc" followed by the two bytes C3 A9, the byte at 4 is a continuation, so
    // the end moves to 3 and "abc" remains. Reading at the limit is in range because the text is
    // longer than it.
    std::size_t end = limit;
    // Back up over continuation bytes so the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(datagram[end]) & 0xC0) == 0x80) --end;
    datagram.resize(end);
    return datagram;
}

void LogDatagramSender::Send(const std::string& condition, const std::string& stackTrace,
                             engine::LogType type) {
    if (channel_) Deliver(*channel_, condition, stackTrace, type);
}

void LogDatagramSender::Deliver(Channel& channel, const std::string& condition,
                                const std::string& stackTrace, engine::LogType type) {
    // The flag is per thread, so one thread's send does not silence messages logged by others;
    // those wait at the channel's lock.
    if (tSending) return;
    tSending = true;
    const int failure = channel.Send(Cut(Format(condition, stackTrace, type)));
    // Logged outside the channel's lock; the flag keeps this warning from being sent in turn.
    if (failure != 0)
        engine::Log::Warning(
            std::string("DebugLogBroadcaster: a log datagram could not be sent (") +
            std::strerror(failure) + "); further failures of this kind are not reported");
    tSending = false;
}

}  // namespace korvel
