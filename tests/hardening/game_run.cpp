// The child-process runner of the hardening tests: fork, exec with a prepared environment, read both pipes.
#include "game_run.h"

#include "exe_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs a prepared command in a forked child and turns its two output streams, exit status and
// resource usage into one result. Argument and environment arrays are built first, then the child
// redirects its streams, applies its limits and execs, while the parent polls both pipes until
// they end or the deadline passes. Reading comes before reaping, so a child that fills a pipe is
// not left blocked while the parent waits for it. The text helpers split and search the captured
// output, and the folder helper prepares directories that a child under another user can also
// read.
extern char** environ;

namespace hardening {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Inherited entries come first and the extras last, and an inherited entry whose name also appears
// in the extras is left out, so the child doesn't see two values for one overridden name.
std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto overridden = [&](const std::string& kv) {
        // The key keeps its equals sign, so the prefix test compares whole names: an inherited
        // "HOME=/root" gives "HOME=", which matches an extra "HOME=/tmp" but not "HOMEDIR=/tmp".
        const std::string key = kv.substr(0, kv.find('=') + 1);
        for (const auto& e : extra) {
            if (e.compare(0, key.size(), key) == 0) {
                return true;
            }
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        if (!overridden(*e)) {
            env.emplace_back(*e);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers refer to the strings' own buffers, so the vector passed in must outlive the result
// and stay unmodified. The closing null pointer is the end mark execve expects in both of its
// arrays.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

RunResult run_game(const RunRequest& request) {
    // Everything the child needs is made before fork: other threads may hold the allocator's lock.
    const std::string exe = request.exe.empty() ? std::string(game_exe()) : request.exe;
    std::vector<std::string> argv_s =
        request.direct ? std::vector<std::string>{exe} : bbtest::exe_command(exe);
    argv_s.insert(argv_s.end(), request.args.begin(), request.args.end());
    std::vector<std::string> env_s = merged_env(request.env);
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);
    const bool drop = request.unprivileged && ::geteuid() == 0;
    struct rlimit limit {};
    limit.rlim_cur = request.max_file_size;
    limit.rlim_max = request.max_file_size;

    RunResult r;
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec matters when several threads call this at once: a child execed for another run
    // drops these write ends, which would otherwise hold back end-of-file here. The copies dup2
    // makes on 1 and 2 don't inherit the flag and survive the exec.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        r.err = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        if (request.max_file_size != RLIM_INFINITY) {
            // Ignored, the write fails with EFBIG instead of killing the game.
            struct sigaction ignore {};
            // An ignored signal stays ignored across execve, unlike a handler, so the setting
            // reaches the program that is started.
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, nullptr);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The order is fixed: groups and group id must change while the process is still root,
        // because after setuid it may no longer change them.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (pid < 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        r.err = std::string("fork: ") + std::strerror(errno);
        return r;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeout_seconds);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_pipes = 2;
    char buf[8192];
    while (open_pipes > 0) {
        // The time left is recomputed on each pass, so steady output doesn't extend the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (n < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error count as readable too, because the read that follows drains what
            // is left and then reports the end of the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the finished pipe stays in the
                // array while the other is still read.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            ::close(f.fd);
        }
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, where getrusage for children would mix in other
    // runs reaped by the same process.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.term_signal = WTERMSIG(status);
    }
    r.peak_rss_kb = usage.ru_maxrss;
    return r;
}

// A final newline adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty
// line in the middle. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The whole line must be equal; a line that merely contains the text doesn't count.
bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : lines_of(text)) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

std::string fresh_dir(const std::string& name) {
    const fs::path d = testing_support::scratch_dir("bb_hard_", name);
    // World-readable and -searchable, so a run as another user can reach what lies inside.
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    return d.string();
}

const char* game_exe() {
    return BB_EXE;
}

} // namespace hardening
