// SettingsPages: the options panel of the menu's settings and of the pause panel: a Controls page that
// rebinds every action, an Audio page with the music and effects volumes, and a Display page with
// fullscreen, vsync, the frame cap, the UI scale and the camera. It builds its own interface when it is
// first shown, inside the canvas it sits in.
#pragma once

#include "engine/core/bindings.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/menu/player_settings.h"

#include <string>
#include <vector>

namespace engine {
class Slider;
class Text;
class Image;
} // namespace engine

namespace game {

class SettingsPages : public engine::Component {
    BB_COMPONENT(SettingsPages)
public:
    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    void on_created() override;
    void on_enabled() override;
    void on_disabled() override;
    void on_frame() override;

    // Shows the panel over `ReturnTo` (hidden meanwhile) at the Controls page; Close stores, saves and
    // shows `ReturnTo` again. A panel stack opens and closes it through these two.
    void Open();
    void Close();
    // "controls", "audio" or "display".
    void ShowPage(const std::string& page);
    // "<Action>/<Key|Alt|Pad>": waits for the next key, mouse button or gamepad button for that slot.
    void Rebind(const std::string& slot);
    void ResetBindings();
    void SetMusicVolume(float percent);
    void SetEffectsVolume(float percent);
    void SetSensitivity(float factor);
    void SetFrameCap(float fps);
    void SetUiScale(float percent);
    // "fullscreen", "vsync" or "invert".
    void Toggle(const std::string& what);

    // The open panel of the scene, if any.
    static SettingsPages* open_panel();
    // Escape and the gamepad's Back: cancels a rebinding that waits, else closes the panel. False when
    // no panel is open.
    static bool back();

    bool waiting_for_input() const { return !capture_action_.empty(); }
    const std::string& status() const;

    // [Fields] What the panel covers while open.
    engine::Ref<engine::SceneObject> ReturnTo;

private:
    void build();
    void refresh();
    void apply_and_store();
    void set_status(const std::string& line);
    void finish_capture(const std::string& input);
    void cancel_capture();

    bool built_ = false;
    std::string page_ = "controls";
    settings::PlayerSettings values_;
    std::string capture_action_;
    engine::BindingSlot capture_slot_ = engine::BindingSlot::Key;

    std::vector<engine::Ref<engine::SceneObject>> pages_;
    std::vector<engine::Ref<engine::Image>> tabs_;
    engine::Ref<engine::Text> status_;
    // One label per action and slot, in Bindings::actions() order.
    std::vector<engine::Ref<engine::Text>> slot_labels_;
    engine::Ref<engine::Slider> music_slider_;
    engine::Ref<engine::Slider> effects_slider_;
    engine::Ref<engine::Slider> sensitivity_slider_;
    engine::Ref<engine::Text> music_value_;
    engine::Ref<engine::Text> effects_value_;
    engine::Ref<engine::Text> sensitivity_value_;
    engine::Ref<engine::Text> fullscreen_value_;
    engine::Ref<engine::Text> vsync_value_;
    engine::Ref<engine::Text> invert_value_;
    std::vector<engine::Ref<engine::Image>> cap_buttons_;
    std::vector<engine::Ref<engine::Image>> scale_buttons_;
};

} // namespace game
