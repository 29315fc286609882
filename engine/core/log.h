// The debug log: plain lines to stderr and to any attached sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Writes one info line.
void log(std::string_view line);
// Writes one warning line.
void log_warning(std::string_view line);
// Writes one error line.
void log_error(std::string_view line);

// Attaches a sink that sees every line; returns an id for detach_log_sink.
int attach_log_sink(LogSink sink);
// Detaches a sink attached before; unknown ids are ignored.
void detach_log_sink(int id);
// Turns the stderr copy on or off (tests and benchmarks keep their output quiet).
void set_log_to_stderr(bool on);
// Lines below this level stay off stderr; the log file and the sinks still see every line.
void set_log_console_level(LogLevel min_level);

// Keeps every line from now on, in order, in the file at `path`, flushed line by line so a crash loses
// nothing; a file already there is first renamed to `previous` (replacing it). Lines written before
// the call (up to a bound) go in first. Returns false with a message naming the file when it cannot
// be opened; the log then goes on without a file.
bool open_log_file(const std::string& path, const std::string& previous, std::string& error);
// Closes the log file, if one is open.
void close_log_file();

} // namespace engine
