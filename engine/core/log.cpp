// The debug log and its sinks.
#include "engine/core/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Pairs each sink with its id, because std::function objects cannot be compared to find the one to
// detach.
struct SinkEntry {
    int id = 0;
    LogSink sink;
};

// Lines kept for the log file until it opens: start-up rarely writes more than a few dozen.
constexpr size_t kMaxEarlyLines = 1000;

// Ad network worker threads may log too, so all of the log's state is guarded.
std::mutex& log_mutex() {
    // Built on first use, so logging also works while other static objects are still being
    // initialised.
    static std::mutex m;
    return m;
}
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> s;
    return s;
}
std::vector<std::string>& early_lines() {
    static std::vector<std::string> lines;
    return lines;
}
// Only counts up, so the id of a detached sink is not handed out again.
int g_next_id = 1;
bool g_to_stderr = true;
LogLevel g_console_level = LogLevel::Info;
std::FILE* g_file = nullptr;
// Once a file has been opened (and perhaps closed again) early lines are no longer kept.
bool g_file_opened_once = false;

const char* prefix_of(LogLevel level) {
    return level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
}

// The caller holds the log mutex and has checked that g_file is open. The explicit length is
// needed because a string_view need not end in a null character.
void write_file_line(const char* prefix, std::string_view line) {
    std::fprintf(g_file, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    std::fflush(g_file);
}

// The lock is held while the sinks run, which keeps lines in the same order everywhere. The mutex
// is not recursive, so a sink must not log, attach or detach from inside its call.
void write(LogLevel level, std::string_view line) {
    std::lock_guard<std::mutex> lock(log_mutex());
    const char* prefix = prefix_of(level);
    // Relies on LogLevel being declared from least to most severe.
    if (g_to_stderr && level >= g_console_level) {
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    }
    if (g_file != nullptr) {
        write_file_line(prefix, line);
    } else if (!g_file_opened_once && early_lines().size() < kMaxEarlyLines) {
        // The prefix is stored with the text because the level is not kept; that is why
        // open_log_file() later writes these lines with an empty prefix.
        early_lines().push_back(std::string(prefix).append(line));
    }
    for (auto& s : sinks()) {
        s.sink(level, line);
    }
}

} // namespace

void log(std::string_view line) {
    write(LogLevel::Info, line);
}
void log_warning(std::string_view line) {
    write(LogLevel::Warning, line);
}
void log_error(std::string_view line) {
    write(LogLevel::Error, line);
}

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
            // Erasing invalidates the iterator, so the loop has to end here; ids are unique, so
            // there is nothing more to find.
            s.erase(it);
            return;
        }
    }
}

void set_log_to_stderr(bool on) {
    std::lock_guard<std::mutex> lock(log_mutex());
    g_to_stderr = on;
}

void set_log_console_level(LogLevel min_level) {
    std::lock_guard<std::mutex> lock(log_mutex());
    g_console_level = min_level;
}

bool open_log_file(const std::string& path, const std::string& previous, std::string& error) {
    // Filled under the lock but logged after it is released, since log_warning() takes the same
    // mutex and would deadlock.
    std::string kept_problem;
    {
        std::lock_guard<std::mutex> lock(log_mutex());
        // A file from an earlier call is closed before the rename, which may concern the same
        // path.
        if (g_file != nullptr) {
            std::fclose(g_file);
            g_file = nullptr;
        }
        // The last run's log is kept; a missing one is the normal first run.
        if (std::rename(path.c_str(), previous.c_str()) != 0 && errno != ENOENT) {
            kept_problem = "log: cannot keep the previous log " + path + " as " + previous + " (" +
                           std::strerror(errno) + ")";
        }
        g_file = std::fopen(path.c_str(), "w");
        // If no file was ever opened, g_file_opened_once is still false here, so early lines go on
        // collecting and a later successful call can write them.
        if (g_file == nullptr) {
            error = "log: cannot write the log file " + path + " (" + std::strerror(errno) + ")";
            return false;
        }
        g_file_opened_once = true;
        for (const std::string& line : early_lines()) {
            write_file_line("", line);
        }
        early_lines().clear();
        // clear() alone keeps the capacity, and the buffer is not used again once a file has been
        // opened.
        early_lines().shrink_to_fit();
    }
    if (!kept_problem.empty()) {
        log_warning(kept_problem);
    }
    return true;
}

void close_log_file() {
    std::lock_guard<std::mutex> lock(log_mutex());
    // g_file_opened_once stays set, so lines logged after closing are not saved up for a later
    // file.
    if (g_file != nullptr) {
        std::fclose(g_file);
        g_file = nullptr;
    }
}

} // namespace engine
