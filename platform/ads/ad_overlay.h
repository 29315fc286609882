// The full-screen ad as plain state: kind, countdown, close control. It counts in real time (the game behind
// may be frozen), takes every pointer press while up and belongs to no scene, so it stays across scene
// changes. Main thread only; what it reports goes to the networks, which call the game back.
#pragma once

#include "engine/core/types.h"
#include "engine/core/ui_draw.h"
#include "platform/ads/simulator_config.h"

#include <functional>
#include <string>

namespace platform::ads {

enum class OverlayKind {
    Interstitial, // the close control is enabled when the countdown ends
    Rewarded,     // closable at any time; the reward comes when the countdown ends
    Video         // network B placements: closable at any time; completed when the countdown ends
};

struct OverlayState {
    bool visible = false;
    OverlayKind kind = OverlayKind::Interstitial;
    std::string network; // "A" or "B"
    std::string ad_unit_id;
    float seconds_left = 0.0f;
    bool close_enabled = false;
    // The countdown has run out (a rewarded ad has earned its reward).
    bool completed = false;
};

// What the network hears; all run on the main thread, inside update(), close() or pointer_down().
struct OverlayHooks {
    std::function<void()> on_completed;
    std::function<void()> on_clicked;
    std::function<void(bool completed)> on_closed;
};

struct ScreenRect {
    engine::Vec2 min{0.0f};
    engine::Vec2 max{0.0f};
    bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

class AdOverlay {
public:
    // Puts an ad on screen; false (and nothing changes) while another one is up. A Fail policy counts as
    // Manual here: failing is the network's business, before anything is shown.
    bool open(OverlayKind kind, std::string network, std::string ad_unit_id, float seconds, ShowPolicy policy,
              OverlayHooks hooks);
    // Counts down by real frame time and applies the policy (Skip closes on the first update).
    void update(float real_dt);
    // The close control: false when nothing is up or the control is not enabled yet.
    bool close();
    // A press at `position` on a screen of `screen` pixels: the close control, or a click on the ad. True
    // while an ad is up (it takes every press), false otherwise.
    bool pointer_down(engine::Vec2 position, engine::Vec2 screen);
    bool takes_pointer_input() const { return state_.visible; }
    const OverlayState& state() const { return state_; }

    // Where the close control sits: the top-right corner.
    static ScreenRect close_rect(engine::Vec2 screen);
    // Appends the ad's quads and texts (nothing when none is up).
    void draw(engine::UiDrawList& list, engine::Vec2 screen) const;

private:
    void finish(bool completed);

    OverlayState state_;
    ShowPolicy policy_ = ShowPolicy::Manual;
    OverlayHooks hooks_;
};

} // namespace platform::ads
