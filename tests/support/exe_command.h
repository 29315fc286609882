// The command line that starts the game under test: the executable, behind the emulator when the suite
// was cross-built (the launcher comes in BB_EXE_LAUNCHER, its words joined by '|').
#pragma once

#include <string>
#include <vector>

namespace bbtest {

#ifndef BB_EXE_LAUNCHER
#define BB_EXE_LAUNCHER ""
#endif

// The launcher's words followed by `exe`; just `exe` when the suite runs on the CPU it was built for.
inline std::vector<std::string> exe_command(const std::string& exe) {
    std::vector<std::string> words;
    const std::string launcher = BB_EXE_LAUNCHER;
    size_t start = 0;
    while (start < launcher.size()) {
        const size_t end = launcher.find('|', start);
        const std::string word =
            launcher.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!word.empty()) {
            words.push_back(word);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    words.push_back(exe);
    return words;
}

} // namespace bbtest
