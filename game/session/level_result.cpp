// LevelResult: the complete panel's text.
#include "game/session/level_result.h"

#include <cmath>

namespace game {

// Builds the complete panel's three lines of text from a run's figures. Times lose their fraction,
// so 125.9 reads 2:05, and zero, negative or non-finite ones read 0:00.
std::string format_duration(double seconds) {
    const auto total =
        static_cast<long long>(std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds) : 0.0);
    const long long s = total % 60;
    return std::to_string(total / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

std::string describe_result(const LevelResult& r) {
    std::string out = "Time " + format_duration(r.seconds);
    // With previous_best at 0, every time above 0 counts as the new best.
    out += r.new_best() ? "   NEW BEST!" : "   Best " + format_duration(r.best());
    out += "\nBases wrecked  " + std::to_string(r.base_percent[0]) + "%  " +
           std::to_string(r.base_percent[1]) + "%  " + std::to_string(r.base_percent[2]) + "%";
    out += "\nDeaths " + std::to_string(r.deaths) + "   Revives " + std::to_string(r.revives);
    return out;
}

} // namespace game
