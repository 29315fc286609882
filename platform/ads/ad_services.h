// What the game holds of the ad networks: both networks, the once-a-frame pump and the screen side (what a
// network draws over the game and the pointer presses it takes). The simulator implements it; a build with
// real networks would put their adapters behind the same calls.
#pragma once

#include "engine/core/types.h"
#include "engine/core/ui_draw.h"
#include "platform/ads/network_a.h"
#include "platform/ads/network_b.h"

namespace platform::ads {

class AdServices {
public:
    virtual ~AdServices() = default;

    virtual NetworkA& network_a() = 0;
    virtual NetworkB& network_b() = 0;

    // Main thread, once a frame, with the real (unscaled) frame time: moves the networks' clock, runs
    // network A's main-thread executor and counts a shown ad down.
    virtual void update(float real_dt) = 0;

    // A full-screen ad is up: every pointer press goes to pointer_down, none to the game's UI.
    virtual bool takes_pointer_input() const = 0;
    // Offers a press; true when an ad took it (a full-screen ad takes all, a banner its own strip).
    virtual bool pointer_down(engine::Vec2 position, engine::Vec2 screen) = 0;
    // Appends the banner and any full-screen ad, to be drawn over the game's UI.
    virtual void draw(engine::UiDrawList& list, engine::Vec2 screen) const = 0;
    // The strips (top, bottom) in pixels that a banner on a screen of `screen` pixels covers; the game's
    // UI keeps clear of them.
    virtual engine::Vec2 banner_insets(engine::Vec2 screen) const = 0;
};

} // namespace platform::ads
