#pragma once
// The engine's log: three levels, a message notification (text, stack trace, type) and sinks.
// Thread-safe: any thread may log; listeners are called on the logging thread, under no lock of
// the caller's.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace engine {

// The caller's file and line. std::source_location where the standard library has it; compilers
// without it (clang 14 on libstdc++, used for the fuzz targets) get the same from builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        return SourceLocation{file, line};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

enum class LogType { Info, Warning, Error };

// One log message as listeners see it. `stackTrace` is "file:line" of the caller for warnings and
// errors, empty for information.
struct LogMessage {
    std::string text;
    std::string stackTrace;
    LogType type = LogType::Info;
};

// A destination of log messages (console, file, memory, the app's own listeners).
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(const LogMessage& message) = 0;
};

class Log {
  public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text, SourceLocation where = SourceLocation::current());
    static void Error(std::string_view text, SourceLocation where = SourceLocation::current());
    static void Write(LogType type, std::string_view text, std::string stackTrace);

    // Messages below this level are dropped before any sink sees them.
    static void SetLevel(LogType minimum);
    static LogType Level();

    // Sinks and listeners stay until removed; the returned id removes them.
    using Listener = std::function<void(const LogMessage&)>;
    static int AddListener(Listener listener);
    static int AddSink(std::shared_ptr<LogSink> sink);
    static void Remove(int id);
    // Drops every sink and listener (the console sink included).
    static void ClearSinks();

    static const char* TypeName(LogType type);
    static bool ParseLevel(std::string_view name, LogType& out);  // "info", "warning", "error"
};

// Writes each message as one line to a stream (stderr by default): "[warning] text (file:line)".
// Colour tags become the terminal's colours on a colour terminal and are removed otherwise.
class ConsoleSink : public LogSink {
  public:
    explicit ConsoleSink(std::FILE* stream = stderr);
    void Write(const LogMessage& message) override;
    // The line Write writes for `message`, without its line feed.
    static std::string FormatLine(const LogMessage& message, bool colours);

  private:
    std::FILE* stream_;
    bool colours_;
};

// Appends each message as one line to a file (opened once; flushed per message), led by its
// UTC time stamp ("2026-01-31T12:00:00.000Z [info] text"), without colour tags. Opening writes a
// header line that names the run, so that the runs appended to one file are told apart.
class FileSink : public LogSink {
  public:
    explicit FileSink(const std::string& path, std::string_view runHeader = {});
    ~FileSink() override;
    void Write(const LogMessage& message) override;
    bool IsOpen() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Keeps every message in memory, for tests and scenarios.
class MemorySink : public LogSink {
  public:
    void Write(const LogMessage& message) override;
    std::vector<LogMessage> Messages() const;
    // Number of messages of `type` whose text contains `fragment`.
    std::size_t Count(LogType type, std::string_view fragment = {}) const;
    bool Contains(std::string_view fragment) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogMessage> messages_;
};

// Installs a MemorySink for the lifetime of the object (tests: `ScopedLogCapture log;`).
class ScopedLogCapture {
  public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    MemorySink& sink() { return *sink_; }
    std::size_t Count(LogType type, std::string_view fragment = {}) const {
        return sink_->Count(type, fragment);
    }
    bool Contains(std::string_view fragment) const { return sink_->Contains(fragment); }

  private:
    std::shared_ptr<MemorySink> sink_;
    int id_;
};

}  // namespace engine
