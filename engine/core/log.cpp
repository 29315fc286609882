// The debug log and its sinks.
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct SinkEntry {
    int id = 0;
    LogSink sink;
};

// Ad network worker threads may log too, so the sink list is guarded.
std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> s;
    return s;
}
int g_next_id = 1;
bool g_to_stderr = true;

void write(LogLevel level, std::string_view line) {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (g_to_stderr) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    }
    for (auto& s : sinks()) {
        s.sink(level, line);
    }
}

} // namespace

void log(std::string_view line) { write(LogLevel::Info, line); }
void log_warning(std::string_view line) { write(LogLevel::Warning, line); }
void log_error(std::string_view line) { write(LogLevel::Error, line); }

int attach_log_sink(LogSink sink) {
    std::lock_guard<std::mutex> lock(log_mutex());
    int id = g_next_id++;
    sinks().push_back({id, std::move(sink)});
    return id;
}

void detach_log_sink(int id) {
    std::lock_guard<std::mutex> lock(log_mutex());
    auto& s = sinks();
    for (auto it = s.begin(); it != s.end(); ++it) {
        if (it->id == id) {
            s.erase(it);
            return;
        }
    }
}

void set_log_to_stderr(bool on) {
    std::lock_guard<std::mutex> lock(log_mutex());
    g_to_stderr = on;
}

} // namespace engine
