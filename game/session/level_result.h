// LevelResult: what the level complete panel reports: the time taken, the bases' wreckage, deaths and
// revives, and the best time.
#pragma once

#include <array>
#include <string>

namespace game {

struct LevelResult {
    // Game seconds from the start of the level to its completion.
    double seconds = 0.0;
    // Share of each base destroyed, 0 to 100.
    std::array<int, 3> base_percent{};
    int deaths = 0;
    int revives = 0;
    // The best time before this run; 0 when there was none.
    double previous_best = 0.0;

    // This run beat (or set) the best time.
    bool new_best() const { return seconds > 0.0 && (previous_best <= 0.0 || seconds < previous_best); }
    double best() const { return new_best() ? seconds : previous_best; }
};

// "m:ss" (whole seconds rounded down); hours run on as minutes.
std::string format_duration(double seconds);
// The panel's lines.
std::string describe_result(const LevelResult& r);

} // namespace game
