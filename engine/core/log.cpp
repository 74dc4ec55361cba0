#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    LogType level = LogType::Info;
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

void Log::Info(std::string_view text) { Write(LogType::Info, text, {}); }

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
        if (static_cast<int>(type) < static_cast<int>(state.level)) return;
        sinks.reserve(state.sinks.size());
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
    const int id = state.nextId++;
    state.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::Remove(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

void Log::ClearSinks() {
    std::lock_guard lock(State().mutex);
    State().sinks.clear();
}

const char* Log::TypeName(LogType type) {
    switch (type) {
        case LogType::Info: return "info";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
    }
    return "info";
}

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
std::string FormatLine(const LogMessage& m) {
    std::string line = "[";
    line += Log::TypeName(m.type);
    line += "] ";
    line += m.text;
    if (!m.stackTrace.empty()) line += " (" + m.stackTrace + ")";
    return line;
}
}  // namespace

void ConsoleSink::Write(const LogMessage& message) {
    const std::string line = FormatLine(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

struct FileSink::Impl {
    std::mutex mutex;
    std::ofstream out;
};

FileSink::FileSink(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->out.open(path, std::ios::app);
}

FileSink::~FileSink() = default;

bool FileSink::IsOpen() const { return impl_->out.is_open(); }

void FileSink::Write(const LogMessage& message) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->out) return;
    impl_->out << FormatLine(message) << '\n';
    impl_->out.flush();
}

void MemorySink::Write(const LogMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

std::vector<LogMessage> MemorySink::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t MemorySink::Count(LogType type, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : messages_) {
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

ScopedLogCapture::ScopedLogCapture()
    : sink_(std::make_shared<MemorySink>()), id_(Log::AddSink(sink_)) {}

ScopedLogCapture::~ScopedLogCapture() { Log::Remove(id_); }

}  // namespace engine
