// The simulator: its shared core, the frame pump, the screen side and what tests inspect.
#include "platform/ads/simulator.h"

#include "platform/ads/simulator_local.h"

#include <cmath>

namespace platform::ads {
namespace detail {

SimCore::SimCore(const SimulatorConfig& c) : config(c) {
    // Runs before reseed(), so the generator starts from the corrected seed.
    config.sanitize();
    reseed();
}

void SimCore::reseed() {
    // Going through 32 bits stops a negative seed from being sign-extended: -1 becomes 4294967295.
    // Seed 0 gives state 0, which is fine because next_unit adds its constant before mixing.
    rng_state = static_cast<uint64_t>(static_cast<uint32_t>(config.seed)) * 0x9E3779B97F4A7C15ull;
}

SimCore::~SimCore() {
    // ~Simulator calls shutdown() as well, so it has to tolerate a second call.
    shutdown();
}

// Advances the shared generator, so callers hold the mutex.
float SimCore::next_unit() {
    // splitmix64: the same sequence on every platform, so a seed replays exactly.
    uint64_t z = (rng_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so the range includes 0 but never reaches 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

Outcome SimCore::roll(const NetworkSimulation& network) {
    // Both draws are always taken, so one setting never shifts the other's sequence.
    const float failure = next_unit();
    const float fill = next_unit();
    // The failure draw wins over the fill draw. With a failure rate of 0.1 and a fill rate of 0.8,
    // draws of 0.05 and 0.3 give NetworkError, while 0.5 and 0.9 give NoFill. Since draws stay
    // below 1, a rate of 0 never applies and a rate of 1 always does.
    if (failure < network.load_failure_rate) {
        return Outcome::NetworkError;
    }
    return fill < network.fill_rate ? Outcome::Filled : Outcome::NoFill;
}

} // namespace detail

Simulator::Simulator(SimulatorConfig config)
    : core_(std::make_shared<detail::SimCore>(config)),
      a_(std::make_unique<detail::SimulatedNetworkA>(core_)),
      b_(std::make_unique<detail::SimulatedNetworkB>(core_)) {}

Simulator::~Simulator() {
    // Ad objects share ownership of the core and may outlive the simulator, so the shutdown cannot
    // be left to the core's destructor.
    core_->shutdown();
}

NetworkA& Simulator::network_a() {
    return *a_;
}
NetworkB& Simulator::network_b() {
    return *b_;
}

void Simulator::update(float real_dt) {
    // A negative, infinite or NaN step counts as zero, so the simulated clock never runs backwards
    // or breaks.
    const float dt = std::isfinite(real_dt) && real_dt > 0.0f ? real_dt : 0.0f;
    core_->worker.advance(dt);
    // In lockstep, the work due this frame finishes before the executor runs, so its results
    // arrive in the same frame. Otherwise they may show up in a later one.
    if (config().lockstep) {
        core_->worker.wait_idle();
    }
    core_->executor.run_pending();
    // Hooks fired here post to the worker after the wait above, so a lockstep frame does not wait
    // for them.
    core_->overlay.update(dt);
}

bool Simulator::takes_pointer_input() const {
    return core_->overlay.takes_pointer_input();
}

bool Simulator::pointer_down(engine::Vec2 position, engine::Vec2 screen) {
    // While the overlay takes input, presses go to it alone and never reach a banner beneath it.
    if (core_->overlay.takes_pointer_input()) {
        return core_->overlay.pointer_down(position, screen);
    }
    // Copied out so the mutex can be released before press_banner; the copy also shares the ad's
    // core.
    std::optional<detail::BannerEntry> hit;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        uint64_t best = 0;
        for (const detail::BannerEntry& e : core_->banners) {
            // Of the overlapping banners, the one loaded last gets the press. Orders are
            // incremented before use, so a shown banner is above the starting 0.
            if (e.visible && e.shown_order > best &&
                detail::banner_rect(e.size, e.position, screen).contains(position)) {
                best = e.shown_order;
                hit = e;
            }
        }
    }
    if (!hit) {
        return false;
    }
    detail::press_banner(*core_, *hit);
    return true;
}

void Simulator::draw(engine::UiDrawList& list, engine::Vec2 screen) const {
    if (std::optional<BannerStrip> strip = banner(screen)) {
        engine::UiDrawItem& back = list.add();
        back.kind = engine::UiDrawItem::Kind::Quad;
        back.min = strip->rect.min;
        back.max = strip->rect.max;
        back.color = engine::Color{0.1f, 0.11f, 0.14f, 1.0f};
        engine::UiDrawItem& label = list.add();
        label.kind = engine::UiDrawItem::Kind::Text;
        label.min = strip->rect.min;
        label.max = strip->rect.max;
        label.text = "Test banner - network A";
        // The text scales with the strip: a height of 50 gives a size of 22.5.
        label.font_size = 0.45f * (strip->rect.max.y - strip->rect.min.y);
        label.color = engine::Color{0.85f, 0.88f, 0.95f, 1.0f};
    }
    // Added last, so a full-screen ad comes after the banner in the draw list.
    core_->overlay.draw(list, screen);
}

SimulatorConfig Simulator::config() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->config;
}

std::vector<std::string> Simulator::set_config(SimulatorConfig config) {
    // Corrects the local copy before locking and returns what was changed.
    std::vector<std::string> fixed = config.sanitize();
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Compared before the configuration is replaced. With the same seed the sequence continues, so
    // changing other settings does not replay earlier draws.
    const bool reseed = config.seed != core_->config.seed;
    core_->config = config;
    if (reseed) {
        core_->reseed();
    }
    return fixed;
}

void Simulator::set_show_policy(ShowPolicy policy) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Applies to shows that start afterwards; a running one was given its own copy.
    core_->config.show_policy = policy;
}

AdOverlay& Simulator::overlay() {
    return core_->overlay;
}
const AdOverlay& Simulator::overlay() const {
    return core_->overlay;
}

void Simulator::wait_idle() {
    core_->worker.wait_idle();
}

double Simulator::clock() const {
    return core_->worker.now();
}

bool Simulator::pause_on_background() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->pause_on_background;
}

RequestConfiguration Simulator::request_configuration() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->request_configuration;
}

std::vector<LoadRecord> Simulator::load_history() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->loads;
}

std::string Simulator::game_id() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->game_id;
}

bool Simulator::test_mode() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->test_mode;
}

std::vector<MetaData> Simulator::metadata_history() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->metadata;
}

std::optional<std::string> Simulator::consent() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    for (auto it = core_->metadata.rbegin(); it != core_->metadata.rend(); ++it) {
        if (it->category() == "gdpr") {
            // A "gdpr" entry without a consent value is passed over, so an older entry can still
            // answer.
            if (const std::string* value = it->get("consent")) {
                return *value;
            }
        }
    }
    return std::nullopt;
}

bool Simulator::placement_ready(const std::string& placement_id) const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    auto it = core_->placements.find(placement_id);
    return it != core_->placements.end() && it->second.ready;
}

// Returns the space a banner takes as x for the top and y for the bottom. A strip 50 high at the
// bottom of a 720 screen starts at 670 and gives (0, 50); at the top it gives (50, 0).
engine::Vec2 Simulator::banner_insets(engine::Vec2 screen) const {
    const std::optional<BannerStrip> strip = banner(screen);
    if (!strip) {
        return engine::Vec2(0.0f);
    }
    // Rectangles here have their origin top-left: a strip touching the top keeps the top.
    const float height = strip->rect.max.y - strip->rect.min.y;
    return strip->rect.min.y <= 0.0f ? engine::Vec2(height, 0.0f)
                                     : engine::Vec2(0.0f, screen.y - strip->rect.min.y);
}

// Picks the visible banner that loaded last. `top` points into the shared list, so it is valid
// only under the lock, and the result copies what it needs.
std::optional<BannerStrip> Simulator::banner(engine::Vec2 screen) const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    const detail::BannerEntry* top = nullptr;
    for (const detail::BannerEntry& e : core_->banners) {
        if (e.visible && (!top || e.shown_order > top->shown_order)) {
            top = &e;
        }
    }
    if (!top) {
        return std::nullopt;
    }
    return BannerStrip{top->ad_unit_id, detail::banner_rect(top->size, top->position, screen)};
}

} // namespace platform::ads
