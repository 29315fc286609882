// The simulated network A: initialization, the four formats, loads with simulated fill and latency.
#include "platform/ads/simulator_local.h"

#include <algorithm>

namespace platform::ads::detail {
namespace {

// What the simulated rewarded formats say was earned (the game uses its own stored pair).
const Reward kSimulatedReward{"Reward", 1.0};

// A load waiting on the worker; `settle` gets the error, or nothing when an ad arrived.
struct LoadJob {
    // Drawn by start_load when the load is requested, so the random sequence follows the order of
    // requests, not the order of deliveries.
    Outcome outcome = Outcome::Filled;
    std::function<void(const std::optional<AdError>&)> settle;
};

// Runs on the worker at the load's due time and turns the drawn outcome into a result. The
// network's state comes first: a load drawn as Filled still ends in NotInitialized if
// initialization failed or was never requested.
void deliver_load(SimCore* sim, const LoadJob& job) {
    std::optional<AdError> error;
    {
        std::lock_guard<std::mutex> lock(sim->mutex);
        // start_load already delays a load past an initialization that is pending at that moment,
        // so this case catches one started later. A load asked for at 0 with latency 1 comes due
        // at 1; if initialization began at 0.5 with latency 2, the load is posted again for 2.5.
        if (sim->a_init == InitState::Pending) {
            // Asked for before initialization finished: it waits for it.
            sim->worker.post_at(sim->a_init_due, [sim, job] { deliver_load(sim, job); });
            return;
        }
        if (sim->a_init != InitState::Done) {
            error = AdError{AdErrorCode::NotInitialized, "network A is not initialized"};
        } else if (job.outcome == Outcome::NoFill) {
            error = AdError{AdErrorCode::NoFill, "no ad to show (simulated no fill)"};
        } else if (job.outcome == Outcome::NetworkError) {
            error = AdError{AdErrorCode::NetworkError, "simulated network error"};
        }
    }
    // Called after the mutex is released. The banner's settle step locks it again, and a handler
    // may start another load, which locks it too; a std::mutex cannot be locked twice by one
    // thread.
    job.settle(error);
}

// Records the load and puts its delivery on the worker.
void start_load(SimCore& sim, AdFormat format, const std::string& ad_unit_id, const AdRequest& request,
                LoadJob job) {
    double due = 0.0;
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        // Recorded before the result is known, so the load history also holds loads that fail
        // later.
        sim.loads.push_back(LoadRecord{format, ad_unit_id, request.keywords()});
        // The draw advances the generator state shared by both networks, so it has to happen under
        // the mutex.
        job.outcome = sim.roll(sim.config.a);
        due = sim.worker.now() + sim.config.a.load_latency;
        // With now at 10, a load latency of 0.5 and initialization due at 12, the load is due at
        // 12 instead of 10.5. It was posted after the initialization's state change, so it finds
        // the final state there.
        if (sim.a_init == InitState::Pending) {
            due = std::max(due, sim.a_init_due);
        }
    }
    // The worker is part of the core, so a queued job holds a plain pointer. A shared pointer
    // would let the core's own queue keep the core alive.
    SimCore* raw = &sim;
    sim.worker.post_at(due, [raw, job = std::move(job)] { deliver_load(raw, job); });
}

// Queues `f` on the worker, due at once. The job shares ownership of the AdCore, so the state and
// gate stay valid after the ad object is gone. The callbacks passed in capture raw pointers to ads
// or views, so they have to go through run_gated and not be posted directly.
template <class F> void post_gated(SimCore& sim, const std::shared_ptr<AdCore>& ad, F f) {
    sim.worker.post(0.0, [ad, f = std::move(f)] { run_gated(*ad, f); });
}

// The settle step of an ad object's load: its loaded state, then its loaded or failed event.
template <class Ad> LoadJob ad_load_job(const std::shared_ptr<AdCore>& core, Ad* ad) {
    LoadJob job;
    job.settle = [core, ad](const std::optional<AdError>& error) {
        {
            // The scope ends before the event is raised because is_loaded() and show() lock this
            // same mutex from inside a handler.
            std::lock_guard<std::mutex> lock(core->state_mutex);
            // A failed load also clears the flag of an ad that was loaded before.
            core->loaded = !error;
        }
        run_gated(*core, [&] {
            if (error) {
                ad->on_ad_failed_to_load.raise(*error);
            } else {
                ad->on_ad_loaded.raise();
            }
        });
    };
    return job;
}

// The callbacks of one show. `completed` may stay empty, as it does for interstitials; the other
// three are posted without a check, so a caller must set them.
struct ShowEvents {
    std::function<void()> opened;
    std::function<void(const AdError&)> failed;
    std::function<void()> completed;
    std::function<void()> closed;
};

// Shows a loaded full-screen ad on the overlay; every outcome reaches the ad's events on the worker.
void show_full_screen(SimCore& sim, const std::shared_ptr<AdCore>& ad, OverlayKind kind,
                      const std::string& ad_unit_id, const ShowEvents& events) {
    // Showing a destroyed ad does nothing and raises no event, not even a failure.
    if (ad->destroyed.load()) {
        return;
    }
    ShowPolicy policy = ShowPolicy::Manual;
    float seconds = 0.0f;
    {
        // Copies the settings and lets go of this mutex before the ad's state_mutex is taken, so
        // the two are not held together here. A later change of policy does not affect this show.
        std::lock_guard<std::mutex> lock(sim.mutex);
        policy = sim.config.show_policy;
        seconds =
            kind == OverlayKind::Interstitial ? sim.config.interstitial_seconds : sim.config.rewarded_seconds;
    }
    std::optional<AdError> error;
    {
        std::lock_guard<std::mutex> lock(ad->state_mutex);
        // The order decides which error is reported: an ad that is not loaded gets NotReady even
        // while another ad is on screen.
        if (!ad->loaded) {
            error = AdError{AdErrorCode::NotReady, "the ad is not loaded"};
        } else if (sim.overlay.state().visible) {
            // `loaded` stays set here, so an ad turned away because the screen was taken can be
            // shown later without a new load.
            error = AdError{AdErrorCode::AlreadyShowing, "another ad is on screen"};
        } else {
            // Shown or failed, the ad is used up.
            ad->loaded = false;
            if (policy == ShowPolicy::Fail) {
                error = AdError{AdErrorCode::ShowFailed, "simulated show failure"};
            }
        }
    }
    if (error) {
        // Posted instead of called, so the failure handler does not run inside the caller's
        // show().
        post_gated(sim, ad, [failed = events.failed, e = *error] { failed(e); });
        return;
    }
    // Queued before the overlay opens, so the opening event is ahead of anything the hooks below
    // post.
    post_gated(sim, ad, events.opened);
    OverlayHooks hooks;
    SimCore* raw = &sim;
    // The hooks share the ad's core and copy the callbacks, since they fire long after this
    // function and its `events` reference are gone.
    hooks.on_completed = [raw, ad, completed = events.completed] {
        if (completed) {
            post_gated(*raw, ad, completed);
        }
    };
    // The flag is ignored: the closed event is sent whether or not the ad ran to its end. A reward
    // depends on on_completed alone.
    hooks.on_closed = [raw, ad, closed = events.closed](bool) { post_gated(*raw, ad, closed); };
    sim.overlay.open(kind, "A", ad_unit_id, seconds, policy, std::move(hooks));
}

// A banner is registered in the core's list from construction until destroy(). The simulator
// finds, draws and presses banners through that list, not through this object.
class SimBannerView final : public BannerView {
public:
    SimBannerView(std::shared_ptr<SimCore> sim, std::string ad_unit_id, AdSize size, AdPosition position)
        : sim_(std::move(sim)), ad_unit_id_(std::move(ad_unit_id)) {
        // Taking the id and adding the entry under one lock keeps ids unique. The entry is not
        // marked visible here; a successful load does that.
        std::lock_guard<std::mutex> lock(sim_->mutex);
        id_ = sim_->next_banner_id++;
        BannerEntry entry;
        entry.id = id_;
        entry.ad_unit_id = ad_unit_id_;
        entry.size = size;
        entry.position = position;
        entry.core = core_;
        // A raw pointer back to this object, which is why destroy() must remove the entry before
        // the view goes away.
        entry.view = this;
        sim_->banners.push_back(std::move(entry));
    }
    ~SimBannerView() override { destroy(); }

    void load_ad(const AdRequest& request) override {
        if (core_->destroyed.load()) {
            return;
        }
        LoadJob job;
        SimCore* sim = sim_.get();
        // Copies the core and the id so the job can run after the view is gone; `self` is used
        // only inside run_gated.
        job.settle = [sim, core = core_, self = this, id = id_](const std::optional<AdError>& error) {
            run_gated(*core, [&] {
                if (error) {
                    self->on_ad_failed_to_load.raise(*error);
                    return;
                }
                {
                    // The network puts a banner on screen as soon as it has loaded.
                    std::lock_guard<std::mutex> lock(sim->mutex);
                    // Looks the entry up by id because the list may have grown or shrunk since the
                    // load began, which would invalidate a stored pointer. If there is no match,
                    // nothing changes.
                    for (BannerEntry& e : sim->banners) {
                        if (e.id == id) {
                            e.visible = true;
                            // Each successful load takes the next number, so reloading a banner
                            // brings it to the front: of two banners with orders 1 and 2, the
                            // first gets 3 when it loads again.
                            e.shown_order = ++sim->banner_order;
                        }
                    }
                }
                // Raised once the mutex is free, so the handler can query the simulator or start
                // another load.
                self->on_ad_loaded.raise();
            });
        };
        start_load(*sim_, AdFormat::Banner, ad_unit_id_, request, std::move(job));
    }

    void destroy() override {
        // The gate is recursive, so a thread already holding it, for instance in one of this ad's
        // handlers, can still destroy the view. It is taken before the simulator's mutex; keep
        // that order.
        std::lock_guard<std::recursive_mutex> gate(core_->gate);
        // Only the first call gets past this, so the destructor can call destroy() again after an
        // explicit one.
        if (core_->destroyed.exchange(true)) {
            return;
        }
        std::lock_guard<std::mutex> lock(sim_->mutex);
        auto& list = sim_->banners;
        list.erase(
            std::remove_if(list.begin(), list.end(), [this](const BannerEntry& e) { return e.id == id_; }),
            list.end());
    }

private:
    std::shared_ptr<SimCore> sim_;
    // Shared with queued jobs and the banner entry, so it can outlive the view.
    std::shared_ptr<AdCore> core_ = std::make_shared<AdCore>();
    std::string ad_unit_id_;
    uint64_t id_ = 0;
};

// What the simulated full-screen ads share: the simulator, the ad's state and its unit id.
template <class Interface> class SimFullScreenAd : public Interface {
public:
    SimFullScreenAd(std::shared_ptr<SimCore> sim, std::string ad_unit_id)
        : sim_(std::move(sim)), ad_unit_id_(std::move(ad_unit_id)) {}
    ~SimFullScreenAd() override { mark_destroyed(*core_); }
    void destroy() override { mark_destroyed(*core_); }

protected:
    // Does nothing once the ad is destroyed. Otherwise the cast hands ad_load_job the interface
    // type whose load events it raises.
    void load_as(AdFormat format, const AdRequest& request) {
        if (!core_->destroyed.load()) {
            start_load(*sim_, format, ad_unit_id_, request,
                       ad_load_job(core_, static_cast<Interface*>(this)));
        }
    }
    bool loaded_and_alive() const {
        std::lock_guard<std::mutex> lock(core_->state_mutex);
        return core_->loaded && !core_->destroyed.load();
    }
    void show_as(OverlayKind kind, const ShowEvents& events) {
        show_full_screen(*sim_, core_, kind, ad_unit_id_, events);
    }

    std::shared_ptr<SimCore> sim_;
    std::shared_ptr<AdCore> core_ = std::make_shared<AdCore>();
    std::string ad_unit_id_;
};

class SimInterstitialAd final : public SimFullScreenAd<InterstitialAd> {
public:
    using SimFullScreenAd::SimFullScreenAd;

    void load_ad(const AdRequest& request) override { load_as(AdFormat::Interstitial, request); }
    bool is_loaded() const override { return loaded_and_alive(); }
    // Leaves `completed` empty, so an interstitial that plays to its end posts no reward, just the
    // closed event.
    void show() override {
        ShowEvents events;
        events.opened = [this] { on_ad_opening.raise(); };
        events.failed = [this](const AdError& e) { on_ad_failed_to_show.raise(e); };
        events.closed = [this] { on_ad_closed.raise(); };
        show_as(OverlayKind::Interstitial, events);
    }
};

class SimRewardedAd final : public SimFullScreenAd<RewardedAd> {
public:
    using SimFullScreenAd::SimFullScreenAd;

    void load_ad(const AdRequest& request) override { load_as(AdFormat::Rewarded, request); }
    bool is_loaded() const override { return loaded_and_alive(); }
    void show() override {
        ShowEvents events;
        events.opened = [this] { on_ad_opening.raise(); };
        events.failed = [this](const AdError& e) { on_ad_failed_to_show.raise(e); };
        // Reached through the overlay's on_completed hook, so an ad closed before that hook fires
        // earns nothing.
        events.completed = [this] { on_user_earned_reward.raise(kSimulatedReward); };
        events.closed = [this] { on_ad_closed.raise(); };
        show_as(OverlayKind::Rewarded, events);
    }
};

class SimRewardedInterstitialAd final : public SimFullScreenAd<RewardedInterstitialAd> {
public:
    SimRewardedInterstitialAd(std::shared_ptr<SimCore> sim, std::string ad_unit_id)
        : SimFullScreenAd(std::move(sim), std::move(ad_unit_id)) {
        // The object is created only after its load was filled, so it starts out ready to show.
        // Nothing here loads it again, so each object can be shown once.
        core_->loaded = true;
    }

    void show(std::function<void(const Reward&)> on_reward) override {
        ShowEvents events;
        events.opened = [this] { on_ad_did_present.raise(); };
        events.failed = [this](const AdError& e) { on_ad_failed_to_present.raise(e); };
        // This wrapper is never empty itself, so show_full_screen's check always passes and the
        // caller's callback has to be tested here.
        events.completed = [on_reward = std::move(on_reward)] {
            if (on_reward) {
                on_reward(kSimulatedReward);
            }
        };
        events.closed = [this] { on_ad_did_dismiss.raise(); };
        show_as(OverlayKind::Rewarded, events);
    }
};

} // namespace

void SimulatedNetworkA::set_ios_app_pause_on_background(bool pause) {
    std::lock_guard<std::mutex> lock(sim_->mutex);
    sim_->pause_on_background = pause;
}

void SimulatedNetworkA::set_request_configuration(const RequestConfiguration& configuration) {
    std::lock_guard<std::mutex> lock(sim_->mutex);
    sim_->request_configuration = configuration;
}

void SimulatedNetworkA::initialize(std::function<void(const InitializationStatus&)> on_complete) {
    SimCore* sim = sim_.get();
    std::lock_guard<std::mutex> lock(sim->mutex);
    const double now = sim->worker.now();
    // A call while initialization is pending or done starts nothing new; a call after a failure
    // tries again.
    if (sim->a_init == InitState::NotStarted || sim->a_init == InitState::Failed) {
        sim->a_init = InitState::Pending;
        sim->a_init_due = now + sim->config.a.init_latency;
        // Fixed at the time of the request, so changing the configuration while initialization is
        // pending affects the next attempt only.
        sim->a_init_fails = sim->config.a.init_fails;
        sim->worker.post_at(sim->a_init_due, [sim] {
            std::lock_guard<std::mutex> inner(sim->mutex);
            sim->a_init = sim->a_init_fails ? InitState::Failed : InitState::Done;
        });
    }
    // Initialization goes ahead without a callback; only the notification is skipped.
    if (!on_complete) {
        return;
    }
    // Posted after the state change above, so at equal due times it sees the outcome.
    sim->worker.post_at(std::max(now, sim->a_init_due), [sim, on_complete = std::move(on_complete)] {
        InitializationStatus status;
        {
            // Reads the result under the mutex but calls back after releasing it, since the
            // callback may start loads that lock it.
            std::lock_guard<std::mutex> inner(sim->mutex);
            status.initialized = sim->a_init == InitState::Done;
        }
        status.description = status.initialized ? "network A ready (simulated, test mode)"
                                                : "network A failed to start (simulated)";
        on_complete(status);
    });
}

std::unique_ptr<BannerView> SimulatedNetworkA::create_banner_view(const std::string& ad_unit_id, AdSize size,
                                                                  AdPosition position) {
    return std::make_unique<SimBannerView>(sim_, ad_unit_id, size, position);
}

std::unique_ptr<InterstitialAd> SimulatedNetworkA::create_interstitial_ad(const std::string& ad_unit_id) {
    return std::make_unique<SimInterstitialAd>(sim_, ad_unit_id);
}

std::unique_ptr<RewardedAd> SimulatedNetworkA::create_rewarded_ad(const std::string& ad_unit_id) {
    return std::make_unique<SimRewardedAd>(sim_, ad_unit_id);
}

void SimulatedNetworkA::load_rewarded_interstitial_ad(const std::string& ad_unit_id, const AdRequest& request,
                                                      RewardedInterstitialLoadCallback on_loaded) {
    LoadJob job;
    // The job waits in the core's own worker, so it holds the core weakly to avoid a cycle.
    std::weak_ptr<SimCore> weak = sim_;
    // No ad object exists until the load is filled, so there is no ad core to gate on and the
    // callback is called directly. It receives ownership of the new ad, or null with the error.
    job.settle = [weak, ad_unit_id, on_loaded = std::move(on_loaded)](const std::optional<AdError>& error) {
        if (!on_loaded) {
            return;
        }
        if (error) {
            on_loaded(nullptr, error);
            return;
        }
        // The worker only runs while the simulator holds its core, so the lock cannot fail here.
        if (std::shared_ptr<SimCore> sim = weak.lock()) {
            on_loaded(std::make_unique<SimRewardedInterstitialAd>(sim, ad_unit_id), std::nullopt);
        }
    };
    start_load(*sim_, AdFormat::RewardedInterstitial, ad_unit_id, request, std::move(job));
}

// Places a banner centered horizontally at the top or bottom edge. A 320 by 50 banner at the
// bottom of a 1280 by 720 screen spans x 480 to 800 and y 670 to 720.
ScreenRect banner_rect(AdSize size, AdPosition position, engine::Vec2 screen) {
    float width = static_cast<float>(size.width);
    float height = static_cast<float>(size.height);
    if (size.smart) {
        // Smart banners span the width; their height steps with the screen height.
        width = screen.x;
        // Both limits are inclusive: a screen 400 high gives 32, one 720 high gives 50, and
        // anything taller gives 90.
        height = screen.y <= 400.0f ? 32.0f : screen.y <= 720.0f ? 50.0f : 90.0f;
    }
    // Clamping to the screen keeps `left` and `top` from going negative on small screens.
    width = std::min(width, screen.x);
    height = std::min(height, screen.y);
    const float left = 0.5f * (screen.x - width);
    const float top = position == AdPosition::Top ? 0.0f : screen.y - height;
    return ScreenRect{{left, top}, {left + width, top + height}};
}

// A simulated press opens and closes at once, without the overlay. Both events are queued in that
// order through the entry's core, because `view` is a raw pointer.
void press_banner(SimCore& sim, const BannerEntry& entry) {
    BannerView* view = entry.view;
    post_gated(sim, entry.core, [view] { view->on_ad_opening.raise(); });
    post_gated(sim, entry.core, [view] { view->on_ad_closed.raise(); });
}

} // namespace platform::ads::detail
