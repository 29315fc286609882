// The engine's seeded random source (the replay depends on it being the only one).
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // Uniform integer in [min, max_exclusive); min when the range is empty.
    int range_int(int min, int max_exclusive) {
        if (max_exclusive <= min) {
            return min;
        }
        std::uniform_int_distribution<int> d(min, max_exclusive - 1);
        return d(gen_);
    }
    // Uniform float in [min, max].
    float range_float(float min, float max) {
        std::uniform_real_distribution<float> d(min, max);
        return d(gen_);
    }
    float value01() { return range_float(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

} // namespace engine
