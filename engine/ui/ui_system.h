// UiSystem: the registry of canvases and the routing of pointers (mouse, touches, scripted) to the UI.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Button;
class Canvas;

// Where a world point shows on the screen: UI pixels (origin bottom-left), how many pixels one world
// unit spans at that depth, and the depth (world units in front of the camera).
struct WorldPoint {
    Vec2 position{0.0f};
    float pixels_per_unit = 0.0f;
    float depth = 0.0f;
};
// Projects `world` for a screen of `screen` pixels; false when the point is not in front of the camera
// (or there is no camera).
using WorldProjector = std::function<bool(Vec3 world, Vec2 screen, WorldPoint& out)>;

// Reached through engine.system<UiSystem>(). Each frame it reads engine::Input::pointers() (screen
// pixels, origin top-left) and routes presses, releases, clicks and drags to the topmost hit. Tests and
// the autoplay drive scripted pointers through pointer_down/move/up, which route at once; they are
// kept apart from the input's pointers, so a step with no input does not release them.
class UiSystem : public EngineSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    void on_input() override;

    // The screen the UI is laid out on (pixels); the draw list builder sets it for every frame drawn.
    void set_screen_size(Vec2 size) { screen_size_ = size; }
    Vec2 screen_size() const { return screen_size_; }
    // Strips of the screen (pixels from the top and from the bottom edge) that something drawn over the UI
    // keeps for itself, a banner ad: canvases lay out inside what is left, unless they opt out.
    void set_safe_insets(float top, float bottom) { safe_insets_ = Vec2(top, bottom); }
    // (top, bottom) in pixels.
    Vec2 safe_insets() const { return safe_insets_; }
    // The player's UI scale (0.75 to 1.5), multiplied into every canvas's scale factor.
    void set_ui_scale(float scale);
    float ui_scale() const { return ui_scale_; }
    // Screen pixels a pressed pointer must move before a drag begins.
    void set_drag_threshold(float pixels) { drag_threshold_ = pixels; }
    float drag_threshold() const { return drag_threshold_; }

    // The UI cannot see the camera: whoever draws the scene gives it the projection that world-space
    // canvases are placed with. Without one they are neither drawn nor hit.
    void set_world_projector(WorldProjector projector) { world_projector_ = std::move(projector); }
    bool project_world(Vec3 world, Vec2 screen, WorldPoint& out) const {
        return world_projector_ && world_projector_(world, screen, out);
    }

    // Input positions (origin top-left) to UI positions (origin bottom-left) and back.
    Vec2 from_input_position(Vec2 top_left) const { return {top_left.x, screen_size_.y - top_left.y}; }
    Vec2 to_input_position(Vec2 ui) const { return {ui.x, screen_size_.y - ui.y}; }

    // [Scripted pointers] positions in UI pixels (origin bottom-left).
    // Presses a scripted pointer (a pointer already down is released first, without a click).
    void pointer_down(int id, Vec2 position);
    void pointer_move(int id, Vec2 position);
    void pointer_up(int id, Vec2 position);
    // Ends a press without a click (a touch the system took away).
    void pointer_cancel(int id);

    // The topmost active object under a UI position that takes pointers (an enabled Image or Text
    // with raycastTarget), or nullptr.
    SceneObject* hit_test(Vec2 position) const;
    // True while pointer `id` (input or scripted) is down and its press landed on the UI (or was taken
    // by the press filter); camera and movement code use it to leave such drags alone.
    bool pointer_on_ui(int id) const;

    // What is drawn above the UI (an ad on screen) takes presses first: the filter is offered each new
    // press of an input pointer (screen pixels, origin top-left) and returns true to keep that press,
    // its moves and its release away from the UI. Scripted pointers are not offered. Empty: no filter.
    void set_press_filter(std::function<bool(Vec2 input_position)> filter) {
        press_filter_ = std::move(filter);
    }

    // Called after every button press whose handler ran (the game's click cue).
    void set_press_listener(std::function<void(const Button&)> listener) {
        press_listener_ = std::move(listener);
    }
    void notify_press(const Button& b) const {
        if (press_listener_) {
            press_listener_(b);
        }
    }
    // The click handler under the mouse while no button of it is held (a desktop hover), or nullptr.
    SceneObject* hovered() const { return hovered_.get(); }

    // Active root canvases, back to front.
    std::vector<Canvas*> root_canvases() const;
    // The same into `out` (cleared first), so a caller that keeps the vector allocates nothing per frame.
    void collect_root_canvases(std::vector<Canvas*>& out) const;

private:
    friend class Canvas;
    struct PointerState;

    void add_canvas(Canvas* c);
    void remove_canvas(Canvas* c);
    PointerState& state_for(int id, bool scripted);
    void press(PointerState& s, Vec2 pos);
    void move(PointerState& s, Vec2 pos);
    void release(PointerState& s, Vec2 pos, bool allow_click);
    void update_hover();

    Engine& engine_;
    Vec2 screen_size_{1280.0f, 720.0f};
    float drag_threshold_ = 10.0f;
    Vec2 safe_insets_{0.0f};
    float ui_scale_ = 1.0f;
    std::vector<Ref<Canvas>> canvases_;
    // unique_ptr: handlers may press other pointers while a state is being routed.
    std::vector<std::unique_ptr<PointerState>> pointers_;
    std::function<bool(Vec2)> press_filter_;
    std::function<void(const Button&)> press_listener_;
    WorldProjector world_projector_;
    Ref<SceneObject> hovered_;
    Vec2 hover_position_{-1.0f};
    // on_input's working lists, kept so that routing allocates nothing per frame.
    std::vector<Input::Pointer> routed_now_;
    std::vector<Input::Pointer> routed_events_;
    std::vector<PointerState*> routed_gone_;
};

// The UI system's screen size, or the default one when the engine has no UI system yet.
Vec2 ui_screen_size(const Engine* engine);

} // namespace engine
