// UICustomization: the control layout editor of "Gameplay": it moves, sizes and fades the proxies of the
// on-screen controls, copies them onto the live controls when saved, and keeps the layout in the store.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"

#include <cstdint>
#include <vector>

namespace engine {
class RectTransform;
class Slider;
class Text;
} // namespace engine

namespace game {

// The record of control i (the position in uiButtons) decides how its live control is recoloured:
//   1        the joystick: its child 0 holds two children, each with a joystick sprite animator;
//   2 to 6   the control's own image;
//   7        the image of the control's child 0;
//   0, 8...  the button sprite animator on the control's child 0, when it has one.
// Every proxy has a highlight as child 0 (shown while dragged) and images from child 1 on; child 1's
// image colour is the proxy's colour, its alpha the control's opacity. Positions are anchored positions,
// so a live control and its proxy share anchors and size.
//
// assets/templates/ControlLayoutEditor.json holds the editor canvas and this component with the proxies
// of records 0 attack, 1 joystick, 2 stomp, 3 burst, 4 pick-up, 5 heal, 6 pause, 7 objectives; the
// scene that includes it fills in uiButtons.controllButton and playerControllCanvas.
//
// Each proxy's images carry the look of the control it stands for: child 1 the colour its rule paints
// (white where an animator multiplies the art), so saving an untouched layout changes nothing. `color`
// tints those looks and its alpha is the opacity being loaded, edited or reset.
class UICustomization : public engine::Component {
    BB_COMPONENT(UICustomization)
public:
    // A control's default anchored position; z is carried, not read.
    struct VectorPosition {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };
    // One editable control: the live one on the play canvas and its proxy on the editor canvas.
    struct UIButtons {
        engine::Ref<engine::RectTransform> controllButton;
        engine::Ref<engine::RectTransform> dragableButton;
        VectorPosition vectorPosition;
    };

    // Records are three parallel lists in files: "uiButtons.controllButton", "uiButtons.dragableButton"
    // and "uiButtons.vectorPosition" ([x, y, z] each).
    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    // Becomes the scene's editor and applies a saved layout to the live controls.
    void on_created() override;

    // Editor entry: the game all but stops and the editor canvas replaces the play canvas.
    void CustomizeControll();
    // Size slider: uniform scale of the selected proxy.
    void ButtonSize(float value);
    // Opacity slider: `color` with this alpha on every image of the selected proxy from child 1 on.
    void ButtonTranparency(float value);
    // Copies the proxies onto the live controls, stores the layout, back to play.
    void SaveData();
    // Default positions, scale 1 and full opacity on every control, stored at once; stays in the editor.
    void ResetData();
    // Back to play without saving: the proxies return to where the live controls are.
    void Exit();
    // Snapping on or off for good (the toolbar's toggle); Shift held turns it off for a drag.
    void ToggleSnapping();

    // The scene's editor; empty when none is loaded.
    static inline engine::Ref<UICustomization> Instance;

    std::vector<UIButtons> uiButtons;
    engine::Ref<engine::SceneObject> drageableUICanvas;
    engine::Ref<engine::SceneObject> playerControllCanvas;
    engine::Ref<engine::Slider> buttonSize;
    engine::Ref<engine::Slider> transparency;
    // The record the sliders act on; a handle press selects its own.
    int32_t index = 0;
    // The tint of the controls; its alpha is replaced by the opacity being loaded, edited or reset.
    engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // Thin lines shown at the edge or centre a dragged proxy snapped to; optional.
    engine::Ref<engine::RectTransform> guideVertical;
    engine::Ref<engine::RectTransform> guideHorizontal;
    // Shows whether snapping is on; optional.
    engine::Ref<engine::Text> snapLabel;

    // Grid step of a snapped drag and how near (canvas units) another control's edge or centre pulls.
    static constexpr float kSnapGrid = 10.0f;
    static constexpr float kSnapReach = 8.0f;
    // Snapping is on in the settings and Shift is not held.
    bool snapping() const;
    // Where a proxy dragged to anchored position `wanted` lands: on another proxy's edge or centre
    // when one is within reach (its guide line shown), else on the grid; `wanted` with snapping off.
    engine::Vec2 snap_position(const engine::RectTransform& dragged, engine::Vec2 wanted);
    void hide_snap_guides();

    // The proxy of a record, or nullptr when the index is not a record (logged, naming `caller`).
    engine::RectTransform* proxy(int32_t record, const char* caller) const;
    // Child 1's image colour of a proxy: the colour it shows and the opacity that is saved.
    static bool proxy_color(const engine::RectTransform& proxy, engine::Color& out);

private:
    void SaveDataToPrefs(engine::RectTransform& transform, int32_t arrIndex);
    void store_record(int32_t record, engine::Vec2 position, const engine::Vec3& scale, float alpha);
    void LoadDataFromPrefs();
    // Recolours a live control by its record's rule.
    static void ColorLiveControl(engine::RectTransform& control, int32_t record, const engine::Color& c);
    // Every image of a record's proxy from child 1 on: its own look tinted by `c`, with c's alpha.
    void ColorProxy(size_t record, const engine::Color& c);
    // A record's look (child 1 of its proxy as authored) tinted by `c`, with c's alpha.
    engine::Color look(size_t record, const engine::Color& c) const;
    void capture_looks();
    void show_snap_label();
    void ShowEditor(bool editing);

    // Per record, the proxy's image colours from child 1 on as the scene authored them.
    std::vector<std::vector<engine::Color>> looks_;
    // Per record, the opacity its live control shows (stored for a record without a proxy).
    std::vector<float> live_alpha_;
};

} // namespace game
