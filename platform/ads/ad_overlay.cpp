// The full-screen ad's state, countdown, pointer handling and drawing.
#include "platform/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace platform::ads {

// Runs one full-screen ad at a time as a small state machine. open() fills the state and keeps the
// hooks, update() counts down and applies the policy, and close() or a press on the close control
// ends the ad early where that is allowed. Every ending goes through finish(), which resets the
// state and reports whether the countdown had run out. draw() only reads the state, so it can be
// called at any point between the others.
bool AdOverlay::open(OverlayKind kind, std::string network, std::string ad_unit_id, float seconds,
                     ShowPolicy policy, OverlayHooks hooks) {
    if (state_.visible) {
        return false;
    }
    state_ = OverlayState{};
    state_.visible = true;
    state_.kind = kind;
    state_.network = std::move(network);
    state_.ad_unit_id = std::move(ad_unit_id);
    // NaN, infinite, zero and negative durations all become 0, so such an ad completes on its
    // first update instead of never ending.
    state_.seconds_left = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    state_.close_enabled = kind != OverlayKind::Interstitial;
    policy_ = policy == ShowPolicy::Fail ? ShowPolicy::Manual : policy;
    hooks_ = std::move(hooks);
    return true;
}

void AdOverlay::update(float real_dt) {
    if (!state_.visible) {
        return;
    }
    // Skip is tested before the countdown, so even an ad of zero seconds closes as not completed
    // and on_completed does not run.
    if (policy_ == ShowPolicy::Skip) {
        finish(false);
        return;
    }
    if (!state_.completed) {
        // A NaN, infinite or negative frame time leaves the countdown where it is; the check below
        // still runs, so an ad opened with 0 seconds completes anyway.
        if (std::isfinite(real_dt) && real_dt > 0.0f) {
            state_.seconds_left = std::max(0.0f, state_.seconds_left - real_dt);
        }
        if (state_.seconds_left <= 0.0f) {
            // This flag keeps on_completed to one call per ad, since later updates skip the whole
            // block while a Manual ad waits to be closed.
            state_.completed = true;
            state_.close_enabled = true;
            if (hooks_.on_completed) {
                hooks_.on_completed();
            }
        }
    }
    // Complete closes in the same update that ends the countdown, so the network hears
    // on_completed first and on_closed(true) after it.
    if (state_.visible && state_.completed && policy_ == ShowPolicy::Complete) {
        finish(true);
    }
}

bool AdOverlay::close() {
    if (!state_.visible || !state_.close_enabled) {
        return false;
    }
    // A rewarded ad or video closed early reports false; an interstitial gets here only after its
    // countdown and so reports true.
    finish(state_.completed);
    return true;
}

bool AdOverlay::pointer_down(engine::Vec2 position, engine::Vec2 screen) {
    if (!state_.visible) {
        return false;
    }
    // A press on the control while it is still disabled is swallowed: close() refuses, no click is
    // reported and the game still does not get the press.
    if (close_rect(screen).contains(position)) {
        close();
    } else if (hooks_.on_clicked) {
        hooks_.on_clicked();
    }
    return true;
}

void AdOverlay::finish(bool completed) {
    // Cleared before the hook runs, so whatever it starts finds the screen free.
    OverlayHooks hooks = std::move(hooks_);
    hooks_ = OverlayHooks{};
    state_ = OverlayState{};
    if (hooks.on_closed) {
        hooks.on_closed(completed);
    }
}

ScreenRect AdOverlay::close_rect(engine::Vec2 screen) {
    // The side is 8% of the shorter screen edge, but at least 48 pixels, which applies below an
    // edge of 600. On 1080 x 1920 the side is 86.4 and the margin 21.6, so the control spans x 972
    // to 1058.4 and y 21.6 to 108.
    const float side = std::max(48.0f, 0.08f * std::min(screen.x, screen.y));
    const float margin = 0.25f * side;
    return ScreenRect{{screen.x - margin - side, margin}, {screen.x - margin, margin + side}};
}

namespace {

void quad(engine::UiDrawList& list, engine::Vec2 min, engine::Vec2 max, engine::Color color,
          const char* sprite = "") {
    engine::UiDrawItem& item = list.add();
    item.kind = engine::UiDrawItem::Kind::Quad;
    item.min = min;
    item.max = max;
    item.color = color;
    item.sprite = sprite;
}

// The text item's string is left to the caller to write in place, into the buffer the list kept.
std::string& text(engine::UiDrawList& list, engine::Vec2 min, engine::Vec2 max, float size,
                  engine::Color color) {
    engine::UiDrawItem& item = list.add();
    item.kind = engine::UiDrawItem::Kind::Text;
    item.min = min;
    item.max = max;
    item.font_size = size;
    item.color = color;
    return item.text;
}

void write_countdown_line(std::string& out, const OverlayState& s) {
    // Rounded up, so 4.2 seconds left reads "5 s" and the last fraction of a second still reads "1
    // s".
    const int left = static_cast<int>(std::ceil(s.seconds_left));
    const char* lead = "";
    const char* done = "";
    switch (s.kind) {
    case OverlayKind::Interstitial:
        lead = "Ad closes in ";
        done = "You can close this ad";
        break;
    case OverlayKind::Rewarded:
        lead = "Reward in ";
        done = "Reward earned";
        break;
    case OverlayKind::Video:
        lead = "Video ends in ";
        done = "Video finished";
        break;
    }
    if (s.completed) {
        out = done;
        return;
    }
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%d s", left);
    out.assign(lead).append(seconds);
}

} // namespace

void AdOverlay::draw(engine::UiDrawList& list, engine::Vec2 screen) const {
    if (!state_.visible) {
        return;
    }
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    const float unit = std::max(12.0f, 0.04f * std::min(screen.x, screen.y));
    quad(list, {0.0f, 0.0f}, screen, {0.04f, 0.05f, 0.08f, 0.97f});
    const engine::Vec2 panel_min{0.15f * screen.x, 0.2f * screen.y};
    const engine::Vec2 panel_max{0.85f * screen.x, 0.8f * screen.y};
    quad(list, panel_min, panel_max, {0.16f, 0.19f, 0.27f, 1.0f}, "round");
    // The panel is cut into four rows: network, ad unit id, and two for the countdown. On a screen
    // 1000 high it runs from 200 to 800 with rows of 150, so the countdown gets 500 to 800.
    const float row = (panel_max.y - panel_min.y) / 4.0f;
    text(list, {panel_min.x, panel_min.y}, {panel_max.x, panel_min.y + row}, 1.4f * unit, white)
        .assign("Test ad - network ")
        .append(state_.network);
    text(list, {panel_min.x, panel_min.y + row}, {panel_max.x, panel_min.y + 2.0f * row}, 0.8f * unit,
         {0.7f, 0.75f, 0.85f, 1.0f}) = state_.ad_unit_id;
    write_countdown_line(
        text(list, {panel_min.x, panel_min.y + 2.0f * row}, {panel_max.x, panel_max.y}, 1.2f * unit, white),
        state_);
    const ScreenRect close = close_rect(screen);
    // Faded while close() would refuse, so the look of the control follows the same flag that
    // decides the press.
    const float alpha = state_.close_enabled ? 1.0f : 0.3f;
    quad(list, close.min, close.max, {0.9f, 0.9f, 0.92f, alpha}, "circle");
    text(list, close.min, close.max, 0.6f * (close.max.y - close.min.y), {0.1f, 0.1f, 0.12f, alpha}) = "X";
}

} // namespace platform::ads
