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

} // namespace engine
