/*
 * Passes each log message to a process-wide set of sinks. Log::Info, Warning and Error all go
 * through Log::Write, which checks the level and copies the sink list under the state's mutex,
 * then calls the sinks on the logging thread once the mutex is released. Several threads can
 * therefore be inside one sink at the same time, so the file and memory sinks lock a mutex of
 * their own and the console sink writes a finished line in one call. Colour tags travel in the
 * message text and are converted or removed by the sink that prints it.
 */
#include "engine/core/log.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "engine/core/log_markup.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    LogType level = LogType::Info;
    // Starts at 1 because the built-in console sink holds id 0, so Log::Remove(0) takes just that
    // one away.
    int nextId = 1;
    std::map<int, std::shared_ptr<LogSink>> sinks;
};

class ListenerSink : public LogSink {
  public:
    explicit ListenerSink(Log::Listener fn) : fn_(std::move(fn)) {}
    void Write(const LogMessage& message) override { fn_(message); }

  private:
    Log::Listener fn_;
};

LogState& State() {
    // The console sink is there from the start so that nothing is lost before set-up.
    static LogState* state = [] {
        auto* s = new LogState;
        s->sinks.emplace(0, std::make_shared<ConsoleSink>());
        return s;
    }();
    return *state;
}

std::string Where(const SourceLocation& where) {
    std::string file = where.file_name();
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return file + ":" + std::to_string(where.line());
}

}  // namespace

void Log::Info(std::string_view text) {
    Write(LogType::Info, text, {});
}

void Log::Warning(std::string_view text, SourceLocation where) {
    Write(LogType::Warning, text, Where(where));
}

void Log::Error(std::string_view text, SourceLocation where) {
    Write(LogType::Error, text, Where(where));
}

void Log::Write(LogType type, std::string_view text, std::string stackTrace) {
    auto& state = State();
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(state.mutex);
        // Relies on LogType being declared in rising order of severity: with the level at Warning
        // (1), Info (0) returns here.
        if (static_cast<int>(type) < static_cast<int>(state.level)) return;
        sinks.reserve(state.sinks.size());
        // The copied shared_ptrs keep a sink alive while it is being called, even if another
        // thread removes it meanwhile; such a sink may still receive this message after Remove has
        // returned. The map is ordered by id, so sinks run in the order they were added.
        for (auto& [id, sink] : state.sinks) sinks.push_back(sink);
    }
    const LogMessage message{std::string(text), std::move(stackTrace), type};
    // Sinks run outside the lock so that a listener may log or add listeners itself.
    for (auto& sink : sinks) sink->Write(message);
}

void Log::SetLevel(LogType minimum) {
    std::lock_guard lock(State().mutex);
    State().level = minimum;
}

LogType Log::Level() {
    std::lock_guard lock(State().mutex);
    return State().level;
}

int Log::AddListener(Listener listener) {
    return AddSink(std::make_shared<ListenerSink>(std::move(listener)));
}

int Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Ids only count up, and ClearSinks does not restart them, so an old id cannot remove a sink
    // added later.
    const int id = state.nextId++;
    state.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::Remove(int id) {
    std::lock_guard lock(State().mutex);
    // An unknown id erases nothing. When the map held the last reference, the sink's destructor
    // runs here with the mutex held, so it must not call back into Log.
    State().sinks.erase(id);
}

void Log::ClearSinks() {
    std::lock_guard lock(State().mutex);
    State().sinks.clear();
}

const char* Log::TypeName(LogType type) {
    switch (type) {
        case LogType::Info:
            return "info";
        case LogType::Warning:
            return "warning";
        case LogType::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators; kept after the switch rather than as a
    // default case.
    return "info";
}

// Compares against TypeName, so the words accepted are exactly the words printed. Matching is
// case-sensitive, and `out` keeps its value when false is returned.
bool Log::ParseLevel(std::string_view name, LogType& out) {
    for (LogType t : {LogType::Info, LogType::Warning, LogType::Error}) {
        if (name == TypeName(t)) {
            out = t;
            return true;
        }
    }
    return false;
}

namespace {

// Takes the text apart from the message so that the caller can convert its colour tags first. A
// warning "low memory" from "a.cpp:7" gives "[warning] low memory (a.cpp:7)".
std::string PlainLine(const LogMessage& m, const std::string& text) {
    std::string line = "[";
    line += Log::TypeName(m.type);
    line += "] ";
    line += text;
    if (!m.stackTrace.empty()) line += " (" + m.stackTrace + ")";
    return line;
}

// The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same `now` as the seconds, so the two parts belong to one instant:
    // 1700000000123 ms leaves 123.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

// The terminal is examined once, here; later changes to the environment do not affect this sink.
ConsoleSink::ConsoleSink(std::FILE* stream) : stream_(stream), colours_(IsColourTerminal(stream)) {}

std::string ConsoleSink::FormatLine(const LogMessage& message, bool colours) {
    return PlainLine(message,
                     colours ? ColourTagsToAnsi(message.text) : StripColourTags(message.text));
}

void ConsoleSink::Write(const LogMessage& message) {
    // The line feed is joined on before the single fwrite, so lines logged by different threads do
    // not mix within a line.
    const std::string line = FormatLine(message, colours_) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream_);
}

struct FileSink::Impl {
    std::mutex mutex;
    std::ofstream out;
};

FileSink::FileSink(const std::string& path, std::string_view runHeader)
    : impl_(std::make_unique<Impl>()) {
    // A failed open throws nothing: the stream stays in its failed state, Write then drops its
    // messages, and IsOpen returns false.
    impl_->out.open(path, std::ios::app);
    if (!impl_->out) return;
    impl_->out << TimeStamp()
               << " ==== " << (runHeader.empty() ? std::string_view("log opened") : runHeader)
               << " (pid " << getpid() << ") ====\n";
    impl_->out.flush();
}

FileSink::~FileSink() = default;

bool FileSink::IsOpen() const {
    return impl_->out.is_open();
}

void FileSink::Write(const LogMessage& message) {
    std::lock_guard lock(impl_->mutex);
    // Also true after an earlier write has failed, since the stream keeps its error state.
    if (!impl_->out) return;
    impl_->out << TimeStamp() << ' ' << PlainLine(message, StripColourTags(message.text)) << '\n';
    impl_->out.flush();
}

void MemorySink::Write(const LogMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

std::vector<LogMessage> MemorySink::Messages() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    return messages_;
}

std::size_t MemorySink::Count(LogType type, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : messages_) {
        // An empty fragment is found in any text, so the default argument counts all messages of
        // the type.
        if (m.type == type && m.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

bool MemorySink::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_) {
        if (m.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void MemorySink::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

// sink_ is declared before id_ and so is built first, which AddSink needs here. The log and this
// object then share ownership of the sink.
ScopedLogCapture::ScopedLogCapture()
    : sink_(std::make_shared<MemorySink>()), id_(Log::AddSink(sink_)) {}

ScopedLogCapture::~ScopedLogCapture() {
    Log::Remove(id_);
}

}  // namespace engine
