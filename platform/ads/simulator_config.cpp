// Range checks of the simulator's settings.
#include "platform/ads/simulator_config.h"

#include <cmath>
#include <sstream>

namespace platform::ads {
namespace {

// Brings the float settings into their ranges and the show policy into its enum, collecting one
// message per value changed. sanitize() walks the fields in a fixed order, so messages come out as
// network A, network B, countdowns, then policy. A value already in range is left alone and adds
// no line, so a second call returns an empty list.
void clamp_field(std::vector<std::string>& out, const char* name, float& value, float lo, float hi,
                 float fallback) {
    const bool not_a_number = std::isnan(value);
    // NaN fails both comparisons and would pass through unchanged, so it takes the fallback first.
    // With range 0..1, 1.5 and infinity both become 1.
    float fixed = not_a_number ? fallback : value < lo ? lo : value > hi ? hi : value;
    if (not_a_number || fixed != value) {
        std::ostringstream line;
        line << name << ": " << value << " is outside " << lo << ".." << hi << ", using " << fixed;
        out.push_back(line.str());
        value = fixed;
    }
}

constexpr float kNoLimit = 1.0e9f;

void clamp_network(std::vector<std::string>& out, NetworkSimulation& n, const char* init_latency,
                   const char* load_latency, const char* fill_rate, const char* failure_rate) {
    clamp_field(out, init_latency, n.init_latency, 0.0f, kNoLimit, 0.0f);
    clamp_field(out, load_latency, n.load_latency, 0.0f, kNoLimit, 0.0f);
    clamp_field(out, fill_rate, n.fill_rate, 0.0f, 1.0f, 1.0f);
    clamp_field(out, failure_rate, n.load_failure_rate, 0.0f, 1.0f, 0.0f);
}

} // namespace

std::vector<std::string> SimulatorConfig::sanitize() {
    std::vector<std::string> out;
    clamp_network(out, a, "SimAInitLatency", "SimALoadLatency", "SimAFillRate", "SimALoadFailureRate");
    clamp_network(out, b, "SimBInitLatency", "SimBLoadLatency", "SimBFillRate", "SimBLoadFailureRate");
    clamp_field(out, "SimInterstitialSeconds", interstitial_seconds, 0.0f, kNoLimit, 0.0f);
    clamp_field(out, "SimRewardedSeconds", rewarded_seconds, 0.0f, kNoLimit, 0.0f);
    clamp_field(out, "SimVideoSeconds", video_seconds, 0.0f, kNoLimit, 0.0f);
    // An enum can hold a number that none of its names has, so it is checked as an int: 3 passes,
    // 4 and -1 become Manual.
    int policy = static_cast<int>(show_policy);
    if (policy < 0 || policy >= kShowPolicyCount) {
        out.push_back("SimShowPolicy: " + std::to_string(policy) + " is not a policy, using Manual");
        show_policy = ShowPolicy::Manual;
    }
    return out;
}

} // namespace platform::ads
