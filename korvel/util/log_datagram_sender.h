#pragma once
// LogDatagramSender: sends every message of the log as one UDP datagram, UTF-8, no terminator:
// "[TYPE] text\n    stack trace" with each line feed of the stack trace followed by two spaces.
// A message longer than one datagram can carry is cut at kMaxDatagramBytes (on a character
// boundary). A failed send never feeds back into the log endlessly: one warning per kind of
// failure (the system's error number), then silence; messages logged while a send is under way
// on the same thread are not sent. Any thread may log; sends are serialised.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace korvel {

class LogDatagramSender {
  public:
    // The largest UDP payload over IPv4 (65535 - 8 - 20).
    static constexpr std::size_t kMaxDatagramBytes = 65507;

    LogDatagramSender() = default;
    ~LogDatagramSender();
    LogDatagramSender(const LogDatagramSender&) = delete;
    LogDatagramSender& operator=(const LogDatagramSender&) = delete;

    // Opens a socket (broadcast permission on) towards address:port and subscribes to the log;
    // false (one error) when the address is not a dotted IPv4 address or no socket opens.
    bool Open(const std::string& address, int port);
    // Unsubscribes and closes the socket; nothing when closed.
    void Close();
    bool IsOpen() const;

    // The datagram of one message: "[{0}] {1}{2}" with the upper-case type, the text and a line
    // feed, four spaces and the stack trace whose line feeds are followed by two spaces.
    static std::string Format(const std::string& condition, const std::string& stackTrace,
                              engine::LogType type);
    // The datagram cut to at most `limit` bytes, without splitting a UTF-8 sequence.
    static std::string Cut(std::string datagram, std::size_t limit = kMaxDatagramBytes);
    // Sends one message now (the log listener's step).
    void Send(const std::string& condition, const std::string& stackTrace, engine::LogType type);
    // Fault injection for tests: every send fails with the system error `error` (0: sends are
    // real again).
    static void FailSendsWith(int error);

  private:
    // The socket and what was reported, shared with the log listener: a message being sent on
    // another thread keeps it alive while the sender closes.
    struct Channel;
    static void Deliver(Channel& channel, const std::string& condition,
                        const std::string& stackTrace, engine::LogType type);
    std::shared_ptr<Channel> channel_;
    int listener_ = -1;
};

}  // namespace korvel
