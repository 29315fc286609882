// The simulator's shared state and its network classes; not for use outside platform/ads.
// Lock order: an ad's gate, then the network B gate, then SimCore::mutex, then the leaf locks (an ad's
// state, the worker, the executor, events). Nothing takes a gate while holding SimCore::mutex.
#pragma once

#include "platform/ads/ad_overlay.h"
#include "platform/ads/main_thread_executor.h"
#include "platform/ads/network_a.h"
#include "platform/ads/network_b.h"
#include "platform/ads/simulator.h"
#include "platform/ads/simulator_config.h"
#include "platform/ads/worker.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ads::detail {

enum class InitState { NotStarted, Pending, Done, Failed };
enum class Outcome { Filled, NoFill, NetworkError };

// Shared by a network A ad object and the tasks and overlay hooks that report on it.
struct AdCore {
    // Held while one of the ad's handlers runs; destroy() takes it, so no handler runs after it returns.
    std::recursive_mutex gate;
    std::atomic<bool> destroyed{false};
    std::mutex state_mutex;
    bool loaded = false;
};

// Runs `f` unless the ad has been destroyed, holding its gate.
template <class F> void run_gated(AdCore& ad, F&& f) {
    std::lock_guard<std::recursive_mutex> gate(ad.gate);
    if (!ad.destroyed.load()) {
        f();
    }
}

inline void mark_destroyed(AdCore& ad) {
    std::lock_guard<std::recursive_mutex> gate(ad.gate);
    ad.destroyed.store(true);
}

struct BannerEntry {
    uint64_t id = 0;
    std::string ad_unit_id;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool visible = false;
    uint64_t shown_order = 0;
    std::shared_ptr<AdCore> core;
    BannerView* view = nullptr;
};

// A network B listener as it was when handed over; a later release of its object stops the calls.
template <class L> struct ListenerRef {
    L* listener = nullptr;
    const void* object = nullptr;
    uint64_t epoch = 0;
};

struct Placement {
    bool ready = false;
    // The listener of the latest load, for the reload after a show.
    ListenerRef<LoadListener> loader;
};

class SimCore {
public:
    explicit SimCore(const SimulatorConfig& config);
    ~SimCore();

    // Stops the worker; from then on nothing is delivered.
    void shutdown() { worker.stop(); }

    // Under `mutex`: restarts the random sequence from config.seed.
    void reseed();
    // Under `mutex`: decides a load's outcome now, so a run with the same seed repeats.
    Outcome roll(const NetworkSimulation& network);
    float next_unit();
    // Under `mutex`.
    template <class L> ListenerRef<L> capture(L* listener) {
        ListenerRef<L> ref;
        ref.listener = listener;
        ref.object = listener ? dynamic_cast<const void*>(listener) : nullptr;
        auto it = listener_epochs.find(ref.object);
        ref.epoch = it == listener_epochs.end() ? 0 : it->second;
        return ref;
    }
    // Calls `f(listener)` on the current thread unless the listener's object was released since.
    template <class L, class F> void call_listener(const ListenerRef<L>& ref, F&& f) {
        if (!ref.listener) {
            return;
        }
        std::lock_guard<std::recursive_mutex> gate(b_gate);
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = listener_epochs.find(ref.object);
            if ((it == listener_epochs.end() ? 0 : it->second) != ref.epoch) {
                return;
            }
        }
        f(*ref.listener);
    }

    std::mutex mutex;
    SimulatorConfig config;
    uint64_t rng_state = 0;
    MainThreadExecutor executor;
    // Main thread only.
    AdOverlay overlay;

    // Network A.
    bool pause_on_background = false;
    RequestConfiguration request_configuration;
    InitState a_init = InitState::NotStarted;
    double a_init_due = 0.0;
    bool a_init_fails = false;
    std::vector<LoadRecord> loads;
    std::vector<BannerEntry> banners;
    uint64_t next_banner_id = 1;
    uint64_t banner_order = 0;

    // Network B.
    InitState b_init = InitState::NotStarted;
    double b_init_due = 0.0;
    std::optional<InitializationError> b_init_error;
    std::string b_init_message;
    std::string game_id;
    bool test_mode = false;
    std::map<std::string, Placement> placements;
    std::vector<MetaData> metadata;
    std::unordered_map<const void*, uint64_t> listener_epochs;
    // Held while a network B listener runs; a release waits on it.
    std::recursive_mutex b_gate;

    // Last, so it stops before anything its tasks use goes away.
    Worker worker;
};

class SimulatedNetworkA final : public NetworkA {
public:
    explicit SimulatedNetworkA(std::shared_ptr<SimCore> sim) : sim_(std::move(sim)) {}

    void set_ios_app_pause_on_background(bool pause) override;
    void set_request_configuration(const RequestConfiguration& configuration) override;
    void initialize(std::function<void(const InitializationStatus&)> on_complete) override;
    std::unique_ptr<BannerView> create_banner_view(const std::string& ad_unit_id, AdSize size,
                                                   AdPosition position) override;
    std::unique_ptr<InterstitialAd> create_interstitial_ad(const std::string& ad_unit_id) override;
    std::unique_ptr<RewardedAd> create_rewarded_ad(const std::string& ad_unit_id) override;
    void load_rewarded_interstitial_ad(const std::string& ad_unit_id, const AdRequest& request,
                                       RewardedInterstitialLoadCallback on_loaded) override;
    MainThreadExecutor& main_thread_executor() override { return sim_->executor; }

private:
    std::shared_ptr<SimCore> sim_;
};

class SimulatedNetworkB final : public NetworkB {
public:
    explicit SimulatedNetworkB(std::shared_ptr<SimCore> sim) : sim_(std::move(sim)) {}

    void initialize(const std::string& game_id, bool test_mode, InitializationListener* listener) override;
    bool is_initialized() const override;
    void load(const std::string& placement_id, LoadListener* listener) override;
    void show(const std::string& placement_id, ShowListener* listener) override;
    void set_metadata(const MetaData& metadata) override;

protected:
    void release_listener_object(const void* object) override;

private:
    std::shared_ptr<SimCore> sim_;
};

// The banner's rectangle on a screen of `screen` pixels.
ScreenRect banner_rect(AdSize size, AdPosition position, engine::Vec2 screen);
// Network A: a press on the banner opens its ad and comes straight back (opening, then closed).
void press_banner(SimCore& sim, const BannerEntry& entry);

} // namespace platform::ads::detail
