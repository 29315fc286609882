// The simulated network B: initialization, placement loads with simulated fill and latency, shows on the
// overlay, the reload after a show, and metadata.
#include "platform/ads/simulator_local.h"

#include <algorithm>

namespace platform::ads::detail {
namespace {

// Decides the result of a placement load on the worker, stores it in the placement's ready flag,
// then tells the listener. A pending initialization postpones even a load with an empty id.
void deliver_load(SimCore* sim, std::string placement_id, ListenerRef<LoadListener> ref, Outcome outcome) {
    std::optional<LoadError> error;
    std::string message;
    {
        std::lock_guard<std::mutex> lock(sim->mutex);
        if (sim->b_init == InitState::Pending) {
            // Asked for before initialization finished: it waits for it.
            sim->worker.post_at(sim->b_init_due, [sim, placement_id, ref, outcome] {
                deliver_load(sim, placement_id, ref, outcome);
            });
            return;
        }
        // Tested before the initialization state, so an empty id is reported as InvalidArgument
        // even when initialization failed.
        if (placement_id.empty()) {
            error = LoadError::InvalidArgument;
            message = "placement id is empty";
        } else if (sim->b_init != InitState::Done) {
            error = LoadError::InitializeFailed;
            message = "network B is not initialized";
        } else if (outcome == Outcome::NoFill) {
            error = LoadError::NoFill;
            message = "no ad to show (simulated no fill)";
        } else if (outcome == Outcome::NetworkError) {
            error = LoadError::InternalError;
            message = "simulated network error";
        }
        // The index creates a missing entry, so an empty id is kept out of the map. A failed load
        // also clears the flag of a placement that was ready.
        if (!placement_id.empty()) {
            sim->placements[placement_id].ready = !error;
        }
    }
    // Called after the mutex is released, because a listener may call load() or show() from here
    // and both lock it.
    sim->call_listener(ref, [&](LoadListener& l) {
        if (error) {
            l.OnPlacementFailedToLoad(placement_id, *error, message);
        } else {
            l.OnPlacementAdLoaded(placement_id);
        }
    });
}

// Under `sim.mutex`: records the load and puts its delivery on the worker.
void start_load_locked(SimCore& sim, const std::string& placement_id, const ListenerRef<LoadListener>& ref) {
    sim.loads.push_back(LoadRecord{AdFormat::Placement, placement_id, {}});
    // Automatic reloads and loads with an empty id draw too, from the same sequence that network A
    // uses.
    const Outcome outcome = sim.roll(sim.config.b);
    double due = sim.worker.now() + sim.config.b.load_latency;
    if (sim.b_init == InitState::Pending) {
        // Waits for a pending initialization: with now at 3, latency 1 and initialization due at
        // 6, delivery is due at 6, not 4.
        due = std::max(due, sim.b_init_due);
    }
    // Remembers the latest loader, so reload_after_show reports to whoever called load() last.
    if (!placement_id.empty()) {
        sim.placements[placement_id].loader = ref;
    }
    SimCore* raw = &sim;
    sim.worker.post_at(due,
                       [raw, placement_id, ref, outcome] { deliver_load(raw, placement_id, ref, outcome); });
}

// After a show: the placement loads again for whoever loaded it last.
void reload_after_show(SimCore& sim, const std::string& placement_id) {
    // Locks the mutex itself, so callers must have released it.
    std::lock_guard<std::mutex> lock(sim.mutex);
    if (!sim.config.reload_after_show) {
        return;
    }
    // The entry already exists, since a placement has to be loaded before it can be shown. The
    // copy keeps `ref` separate from the field that start_load_locked writes.
    ListenerRef<LoadListener> ref = sim.placements[placement_id].loader;
    start_load_locked(sim, placement_id, ref);
}

void post_show_failure(SimCore& sim, const std::string& placement_id, const ListenerRef<ShowListener>& ref,
                       ShowError error, std::string message) {
    SimCore* raw = &sim;
    // Posted so the listener is not called from inside show().
    sim.worker.post(0.0, [raw, placement_id, ref, error, message = std::move(message)] {
        raw->call_listener(ref,
                           [&](ShowListener& l) { l.OnPlacementShowFailure(placement_id, error, message); });
    });
}

} // namespace

void SimulatedNetworkB::initialize(const std::string& game_id, bool test_mode,
                                   InitializationListener* listener) {
    SimCore* sim = sim_.get();
    std::lock_guard<std::mutex> lock(sim->mutex);
    // These two are overwritten by each call, even one that starts no new initialization.
    sim->game_id = game_id;
    sim->test_mode = test_mode;
    const double now = sim->worker.now();
    if (sim->b_init == InitState::NotStarted || sim->b_init == InitState::Failed) {
        sim->b_init = InitState::Pending;
        sim->b_init_due = now + sim->config.b.init_latency;
        // Clears the result of an earlier failed attempt, so a retry can succeed.
        sim->b_init_error.reset();
        sim->b_init_message.clear();
        // The error is chosen now but reported only after the latency. Until then the state is
        // Pending, so loads wait as they would for a good id.
        if (game_id.empty()) {
            sim->b_init_error = InitializationError::InvalidArgument;
            sim->b_init_message = "game id is empty";
        } else if (sim->config.b.init_fails) {
            sim->b_init_error = InitializationError::InternalError;
            sim->b_init_message = "simulated initialization failure";
        }
        sim->worker.post_at(sim->b_init_due, [sim] {
            std::lock_guard<std::mutex> inner(sim->mutex);
            sim->b_init = sim->b_init_error ? InitState::Failed : InitState::Done;
        });
    }
    ListenerRef<InitializationListener> ref = sim->capture(listener);
    // Posted after the state change above, so at equal due times it sees the outcome.
    sim->worker.post_at(std::max(now, sim->b_init_due), [sim, ref] {
        std::optional<InitializationError> error;
        std::string message;
        {
            std::lock_guard<std::mutex> inner(sim->mutex);
            // Copies the result so that the listener can be called without the mutex.
            error = sim->b_init_error;
            message = sim->b_init_message;
        }
        sim->call_listener(ref, [&](InitializationListener& l) {
            if (error) {
                l.OnInitializationFailed(*error, message);
            } else {
                l.OnInitializationComplete();
            }
        });
    });
}

bool SimulatedNetworkB::is_initialized() const {
    std::lock_guard<std::mutex> lock(sim_->mutex);
    return sim_->b_init == InitState::Done;
}

void SimulatedNetworkB::load(const std::string& placement_id, LoadListener* listener) {
    std::lock_guard<std::mutex> lock(sim_->mutex);
    start_load_locked(*sim_, placement_id, sim_->capture(listener));
}

// Checks, uses up the ad and copies the settings under one lock, then reports and opens the
// overlay without it. A refusal goes to the listener through the worker.
void SimulatedNetworkB::show(const std::string& placement_id, ShowListener* listener) {
    SimCore& sim = *sim_;
    ListenerRef<ShowListener> ref;
    ShowPolicy policy = ShowPolicy::Manual;
    float seconds = 0.0f;
    std::optional<ShowError> error;
    std::string message;
    bool used_up = false;
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        ref = sim.capture(listener);
        policy = sim.config.show_policy;
        seconds = sim.config.video_seconds;
        // Uses find instead of the index operator, so asking for an unknown placement adds no
        // entry.
        auto it = sim.placements.find(placement_id);
        // The first matching check wins: before initialization is done, even an empty id gives
        // NotInitialized. The three refusals after it leave `ready` as it was, so a placement
        // blocked by another ad can be shown later.
        if (sim.b_init != InitState::Done) {
            error = ShowError::NotInitialized;
            message = "network B is not initialized";
        } else if (placement_id.empty()) {
            error = ShowError::InvalidArgument;
            message = "placement id is empty";
        } else if (it == sim.placements.end() || !it->second.ready) {
            error = ShowError::NotReady;
            message = "placement " + placement_id + " is not ready";
        } else if (sim.overlay.state().visible) {
            error = ShowError::AlreadyShowing;
            message = "another ad is on screen";
        } else {
            // Shown or failed, the placement's ad is used up until it loads again.
            it->second.ready = false;
            // Tells a simulated playback failure, which spends the ad and triggers a reload, from
            // a refusal, which does neither.
            used_up = true;
            if (policy == ShowPolicy::Fail) {
                error = ShowError::VideoPlayerError;
                message = "simulated show failure";
            }
        }
    }
    if (error) {
        post_show_failure(sim, placement_id, ref, *error, message);
        if (used_up) {
            reload_after_show(sim, placement_id);
        }
        return;
    }
    SimCore* raw = &sim;
    // Queued before the overlay opens, so the start is ahead of any click or completion.
    raw->worker.post(0.0, [raw, placement_id, ref] {
        raw->call_listener(ref, [&](ShowListener& l) { l.OnPlacementShowStart(placement_id); });
    });
    OverlayHooks hooks;
    hooks.on_clicked = [raw, placement_id, ref] {
        raw->worker.post(0.0, [raw, placement_id, ref] {
            raw->call_listener(ref, [&](ShowListener& l) { l.OnPlacementShowClick(placement_id); });
        });
    };
    hooks.on_closed = [raw, placement_id, ref](bool completed) {
        // Closing always reports completion; the flag only chooses between Completed and Skipped.
        const ShowCompletionState state =
            completed ? ShowCompletionState::Completed : ShowCompletionState::Skipped;
        raw->worker.post(0.0, [raw, placement_id, ref, state] {
            raw->call_listener(ref, [&](ShowListener& l) { l.OnPlacementShowComplete(placement_id, state); });
        });
        // Runs after the completion is queued, so the listener's completion goes in ahead of the
        // new load's delivery.
        reload_after_show(*raw, placement_id);
    };
    sim.overlay.open(OverlayKind::Video, "B", placement_id, seconds, policy, std::move(hooks));
}

// Appends and never merges, so the history keeps each call; consent() searches it from the newest
// entry back.
void SimulatedNetworkB::set_metadata(const MetaData& metadata) {
    std::lock_guard<std::mutex> lock(sim_->mutex);
    sim_->metadata.push_back(metadata);
}

void SimulatedNetworkB::release_listener_object(const void* object) {
    if (!object) {
        return;
    }
    // The gate is taken before the mutex; keep that order to avoid a deadlock.
    std::lock_guard<std::recursive_mutex> gate(sim_->b_gate);
    std::lock_guard<std::mutex> lock(sim_->mutex);
    // Raising the object's epoch sets references captured before this call apart from later ones,
    // even if a new listener gets the same address.
    ++sim_->listener_epochs[object];
}

} // namespace platform::ads::detail
