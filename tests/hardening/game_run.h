// Runs the real executable as a child process (no shell) and collects its output, exit status and peak
// memory.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

namespace hardening {

struct RunRequest {
    std::vector<std::string> args;
    // The executable; empty: the game under test. Either way it starts behind the suite's launcher (the
    // emulator of a cross-built suite) unless `direct` is set, as for a build for this machine's CPU.
    std::string exe;
    bool direct = false;
    // Extra "NAME=value" entries on top of this process's environment.
    std::vector<std::string> env;
    // A file-size limit for the child (RLIMIT_FSIZE): writes past it fail as on a full disk.
    rlim_t max_file_size = RLIM_INFINITY;
    // Run as an unprivileged user when this process is root, so file permissions hold for the child.
    bool unprivileged = false;
    // The child is killed after this long and the run marked timed out.
    int timeout_seconds = 600;
};

struct RunResult {
    int exit_code = -1;  // when it exited
    int term_signal = 0; // when a signal ended it
    bool timed_out = false;
    std::string out;
    std::string err;
    long peak_rss_kb = 0; // the child's own maxrss
};

RunResult run_game(const RunRequest& request);

// The lines of `text`, without their newlines.
std::vector<std::string> lines_of(const std::string& text);
bool has_line(const std::string& text, const std::string& line);

// A fresh, empty folder under the test temp folder.
std::string fresh_dir(const std::string& name);

// The executable under test, built with this suite.
const char* game_exe();

} // namespace hardening
