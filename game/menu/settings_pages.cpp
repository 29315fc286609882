// SettingsPages: building the three pages, rebinding with the input's capture, and applying options.
#include "game/menu/settings_pages.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

// [SECTION] Building blocks

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// Builds a three-page settings window from scene objects and keeps its widgets, the values in
// values_ and the stored preferences in step. Widgets call the component by method name; an option
// handler changes values_, and apply_and_store then writes, applies and refreshes the pages from
// values_ and the live bindings. Rebinding spans several frames: Rebind arms the input's capture,
// on_frame polls it and finish_capture binds the result. refresh pairs widgets with actions, caps
// and scales by index, so it relies on the order in which build filled the vectors.
const Color kWindow{0.1f, 0.12f, 0.16f, 0.97f};
const Color kButton{0.22f, 0.26f, 0.36f, 1.0f};
const Color kChosen{0.95f, 0.62f, 0.2f, 1.0f};
const Color kInk{0.96f, 0.97f, 1.0f, 1.0f};
const Color kDim{0.7f, 0.74f, 0.82f, 1.0f};

// Parallel to kSlots: index 2 is the gamepad column in both, and the loops below test for it as s
// == 2. The names also serve as cell object names and as the part after the slash in Rebind's
// argument. finish_capture indexes them by the enum's own value, so their order has to follow
// BindingSlot too.
constexpr const char* kSlotNames[] = {"Key", "Alt", "Pad"};
constexpr engine::BindingSlot kSlots[] = {engine::BindingSlot::Key, engine::BindingSlot::AltKey,
                                          engine::BindingSlot::Pad};

// The panel enabled last, not owned; null while none is. on_enabled sets it and on_disabled clears
// it, which lets the static back() find a panel without being given one.
SettingsPages* g_open = nullptr;

// Both anchors get the same point, so `size` is the full size of the rectangle and `pos` its
// offset from that point of the parent.
SceneObject* rect(engine::Engine& e, SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                  Vec2 anchor = Vec2(0.5f), Vec2 pivot = Vec2(0.5f)) {
    SceneObject* o = e.create_object(name, parent);
    auto* r = o->add_component<engine::RectTransform>();
    r->anchor_min = anchor;
    r->anchor_max = anchor;
    r->pivot = pivot;
    r->anchored_position = pos;
    r->size_delta = size;
    return o;
}

// Starts as a zero-sized rect; with the anchors then moved to opposite corners, the zero size
// means no margin and the object covers its parent.
SceneObject* stretch(engine::Engine& e, SceneObject* parent, const std::string& name) {
    SceneObject* o = rect(e, parent, name, Vec2(0.0f), Vec2(0.0f));
    auto* r = o->get_component<engine::RectTransform>();
    r->anchor_min = Vec2(0.0f);
    r->anchor_max = Vec2(1.0f);
    return o;
}

engine::Image* image(SceneObject* o, Color c, const char* sprite = "round", bool raycast = true) {
    auto* img = o->add_component<engine::Image>();
    img->color = c;
    img->sprite = sprite;
    img->raycast_target = raycast;
    return img;
}

// Text is not a raycast target, so a label lying over its button does not take the press meant for
// the button.
engine::Text* text(engine::Engine& e, SceneObject* parent, const std::string& name, const std::string& s,
                   Vec2 pos, Vec2 size, float font,
                   engine::TextAlignment align = engine::TextAlignment::MiddleCenter, Color c = kInk) {
    SceneObject* o = rect(e, parent, name, pos, size);
    auto* t = o->add_component<engine::Text>();
    t->text = s;
    t->font_size = font;
    t->color = c;
    t->alignment = align;
    t->raycast_target = false;
    return t;
}

// A button that calls `method` on `target` with a text argument (or none when `arg` is empty); its
// label is the child "Label".
SceneObject* button(engine::Engine& e, SceneObject* parent, const std::string& name, const std::string& label,
                    Vec2 pos, Vec2 size, engine::Component* target, const char* method,
                    const std::string& arg = {}, float font = 20.0f) {
    SceneObject* o = rect(e, parent, name, pos, size);
    image(o, kButton);
    auto* b = o->add_component<engine::Button>();
    // The method is given as a string, so it has to be one of the names registered in methods().
    b->click_handler.target = target;
    b->click_handler.method = method;
    // With an empty `arg` the argument kind stays at its default. The frame cap and UI scale
    // buttons rely on this: they pass none and set a number on the returned object's Button.
    if (!arg.empty()) {
        b->argument = engine::ButtonArgument::Text;
        b->text_argument = arg;
    }
    // Has to stay the first child: build fetches the label of a finished button with child(0).
    text(e, o, "Label", label, Vec2(0.0f), size, font);
    return o;
}

engine::Slider* slider(engine::Engine& e, SceneObject* parent, const std::string& name, Vec2 pos, float lo,
                       float hi, bool whole, engine::Component* target, const char* method) {
    SceneObject* o = rect(e, parent, name, pos, Vec2(360.0f, 26.0f));
    SceneObject* bg = stretch(e, o, "Background");
    image(bg, Color{0.2f, 0.23f, 0.32f, 1.0f});
    SceneObject* fill = stretch(e, o, "Fill");
    // Fill and handle let presses through, which leaves the background as the one part of the
    // slider that takes them.
    image(fill, kChosen, "round", false);
    SceneObject* handle = rect(e, o, "Handle", Vec2(0.0f), Vec2(26.0f, 38.0f), Vec2(1.0f, 0.5f));
    image(handle, kInk, "round", false);
    auto* s = o->add_component<engine::Slider>();
    s->whole_numbers = whole;
    s->fill_rect = fill->get_component<engine::RectTransform>();
    s->handle_rect = handle->get_component<engine::RectTransform>();
    // The range is set before the handler is attached, so nothing that happens to the value during
    // setup can call back into `target`.
    s->set_range(lo, hi);
    s->value_changed_handler.target = target;
    s->value_changed_handler.method = method;
    return s;
}

std::string percent(int v) {
    return std::to_string(v) + " %";
}

// Two decimals, so 1 reads "1.00x" and 0.25 reads "0.25x"; the 16 bytes are ample for the
// sensitivity range, and snprintf cuts off anything longer.
std::string factor(float k) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%.2fx", static_cast<double>(k));
    return buf;
}

} // namespace

// Only the object to return to is exposed as a field; the widgets are made by build, which keeps
// its own references to them.
void SettingsPages::visit(engine::FieldVisitor& v) {
    v.field("ReturnTo", ReturnTo);
}

// The strings that build gives to its buttons and sliders have to match these names, so a rename
// must be made in both places.
void SettingsPages::methods(engine::MethodTable& m) {
    m.add("Open", &SettingsPages::Open);
    m.add("Close", &SettingsPages::Close);
    m.add("ShowPage", &SettingsPages::ShowPage);
    m.add("Rebind", &SettingsPages::Rebind);
    m.add("ResetBindings", &SettingsPages::ResetBindings);
    m.add("SetMusicVolume", &SettingsPages::SetMusicVolume);
    m.add("SetEffectsVolume", &SettingsPages::SetEffectsVolume);
    m.add("SetSensitivity", &SettingsPages::SetSensitivity);
    m.add("SetFrameCap", &SettingsPages::SetFrameCap);
    m.add("SetUiScale", &SettingsPages::SetUiScale);
    m.add("Toggle", &SettingsPages::Toggle);
}

// [SECTION] Lifecycle

void SettingsPages::on_created() {
    build();
}

void SettingsPages::on_enabled() {
    g_open = this;
    // Read again on each enable, so that options stored elsewhere while the panel was disabled are
    // picked up and not overwritten by old values on Close.
    values_ = settings::read(engine().prefs());
    // What is in effect: F11 may have flipped fullscreen, the driver may have refused vsync.
    const engine::DisplayOptions now = engine().app().display();
    values_.fullscreen = now.fullscreen;
    values_.vsync = now.vsync;
    refresh();
}

// A capture left armed would have no panel waiting for its result. g_open is cleared only if it
// still points here, because another panel may have been enabled since and must stay reachable.
void SettingsPages::on_disabled() {
    cancel_capture();
    if (g_open == this) {
        g_open = nullptr;
    }
}

SettingsPages* SettingsPages::open_panel() {
    return g_open;
}

// Returns true when a panel took the request, so the caller can tell whether anything is left to
// do. While a slot waits for input, the first call only ends the wait and a second one closes the
// panel.
bool SettingsPages::back() {
    SettingsPages* p = g_open;
    if (!p) {
        return false;
    }
    if (p->waiting_for_input()) {
        p->cancel_capture();
        p->set_status("Not changed.");
        p->refresh();
    } else {
        p->Close();
    }
    return true;
}

void SettingsPages::Open() {
    if (SceneObject* r = ReturnTo.get()) {
        r->set_active(false);
    }
    // Set before activation, so that a refresh from on_enabled already shows the controls page.
    // The refresh at the end also covers a panel that was active before the call.
    page_ = "controls";
    object()->set_active(true);
    set_status("Pick a slot, then press the key, mouse button or gamepad button for it.");
    refresh();
}

// Option changes are written to the store as they happen, but this is where they get their save().
// The capture is dropped first, and the panel is hidden before the object in ReturnTo comes back,
// so the two are not shown together.
void SettingsPages::Close() {
    cancel_capture();
    engine().input().bindings().store(engine().prefs());
    settings::write(engine().prefs(), values_);
    engine().prefs().save();
    object()->set_active(false);
    if (SceneObject* r = ReturnTo.get()) {
        r->set_active(true);
    }
}

// [SECTION] The interface

void SettingsPages::build() {
    // A second run would add a second set of children and lengthen the vectors, and the index
    // pairing in refresh would no longer hold.
    if (built_) {
        return;
    }
    built_ = true;
    engine::Engine& e = engine();
    SceneObject* self = object();
    // The panel covers its canvas and takes every press there.
    auto* own = self->get_component<engine::RectTransform>();
    // A RectTransform or Image already on the object is reused; only a missing one is added. The
    // transform is stretched either way, while an existing image keeps its own look.
    if (!own) {
        own = self->add_component<engine::RectTransform>();
    }
    own->anchor_min = Vec2(0.0f);
    own->anchor_max = Vec2(1.0f);
    own->size_delta = Vec2(0.0f);
    if (!self->get_component<engine::Image>()) {
        image(self, Color{0.0f, 0.0f, 0.0f, 0.6f}, "");
    }
    SceneObject* window = rect(e, self, "Window", Vec2(0.0f), Vec2(1040.0f, 640.0f));
    image(window, kWindow);
    text(e, window, "Title", "SETTINGS", Vec2(0.0f, 282.0f), Vec2(600.0f, 50.0f), 34.0f);

    // The three arrays run in parallel, and their order is also that of pages_ and of the `names`
    // array in refresh. A new page has to be added at the same position in all of them, and to the
    // names that ShowPage accepts.
    const char* tab_pages[] = {"controls", "audio", "display"};
    const char* tab_objects[] = {"TabControls", "TabAudio", "TabDisplay"};
    const char* tab_labels[] = {"CONTROLS", "AUDIO", "DISPLAY"};
    for (int i = 0; i < 3; ++i) {
        // Tab centres fall at x = -230, 0 and 230; at a width of 210 that leaves gaps of 20.
        SceneObject* t = button(e, window, tab_objects[i], tab_labels[i],
                                Vec2(-230.0f + 230.0f * static_cast<float>(i), 226.0f), Vec2(210.0f, 46.0f),
                                this, "ShowPage", tab_pages[i], 22.0f);
        tabs_.push_back(t->get_component<engine::Image>());
    }
    button(e, window, "Back", "BACK", Vec2(400.0f, -282.0f), Vec2(180.0f, 50.0f), this, "Close", {}, 24.0f);

    // Controls: a row per action, with its key, alternative key and gamepad button.
    SceneObject* controls = stretch(e, window, "ControlsPage");
    pages_.push_back(controls);
    // Column centres shared by the headers and the cells: 205 apart for cells 190 wide, so 15
    // stays free between neighbours.
    const float cols[] = {-40.0f, 165.0f, 370.0f};
    text(e, controls, "ActionHeader", "ACTION", Vec2(-330.0f, 182.0f), Vec2(260.0f, 30.0f), 18.0f,
         engine::TextAlignment::MiddleLeft, kDim);
    for (int s = 0; s < 3; ++s) {
        const char* heads[] = {"KEY", "ALT KEY", "GAMEPAD"};
        text(e, controls, std::string(kSlotNames[s]) + "Header", heads[s], Vec2(cols[s], 182.0f),
             Vec2(190.0f, 30.0f), 18.0f, engine::TextAlignment::MiddleCenter, kDim);
    }
    const auto& actions = engine::Bindings::actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        const engine::ActionInfo& a = actions[i];
        // Rows 32 high at steps of 34. Eleven fit above the status line: the last of them (i = 10)
        // is centred at -192 and ends at -208, and the status line begins at -217. One more would
        // run into it.
        const float y = 148.0f - 34.0f * static_cast<float>(i);
        SceneObject* row = rect(e, controls, a.id, Vec2(0.0f, y), Vec2(1000.0f, 32.0f));
        text(e, row, "Name", a.label, Vec2(-330.0f, 0.0f), Vec2(260.0f, 30.0f), 19.0f,
             engine::TextAlignment::MiddleLeft);
        for (int s = 0; s < 3; ++s) {
            SceneObject* cell = nullptr;
            // A fixed gamepad control is plain text with nothing to press. Its label still goes
            // into slot_labels_, because refresh counts on exactly three entries per action.
            if (s == 2 && a.fixed_pad) {
                cell = text(e, row, kSlotNames[s], a.fixed_pad, Vec2(cols[s], 0.0f), Vec2(190.0f, 30.0f),
                            17.0f, engine::TextAlignment::MiddleCenter, kDim)
                           ->object();
                slot_labels_.push_back(cell->get_component<engine::Text>());
                continue;
            }
            // The argument joins action id and slot name, for example "Pause/Alt", and Rebind
            // splits it again at the slash. The label starts empty and is filled by refresh.
            cell = button(e, row, kSlotNames[s], "", Vec2(cols[s], 0.0f), Vec2(190.0f, 30.0f), this, "Rebind",
                          std::string(a.id) + "/" + kSlotNames[s], 17.0f);
            slot_labels_.push_back(cell->child(0)->get_component<engine::Text>());
        }
    }
    // A child of the controls page, so its messages are visible only while that page is shown.
    status_ = text(e, controls, "Status", "", Vec2(0.0f, -232.0f), Vec2(980.0f, 30.0f), 18.0f,
                   engine::TextAlignment::MiddleCenter, kChosen);
    button(e, controls, "Reset", "RESET TO DEFAULTS", Vec2(-330.0f, -282.0f), Vec2(300.0f, 50.0f), this,
           "ResetBindings", {}, 20.0f);

    // Audio: the two volumes.
    SceneObject* audio = stretch(e, window, "AudioPage");
    pages_.push_back(audio);
    // Takes the page as a parameter because the display page below uses it as well.
    auto row_label = [&](SceneObject* page, const char* name, const char* label, float y) {
        text(e, page, name, label, Vec2(-300.0f, y), Vec2(340.0f, 40.0f), 22.0f,
             engine::TextAlignment::MiddleLeft);
    };
    row_label(audio, "MusicLabel", "MUSIC VOLUME", 120.0f);
    music_slider_ =
        slider(e, audio, "MusicVolume", Vec2(110.0f, 120.0f), 0.0f, 100.0f, true, this, "SetMusicVolume");
    // Value texts are created empty; refresh writes them from values_, so the format is decided in
    // one place.
    music_value_ = text(e, audio, "MusicValue", "", Vec2(370.0f, 120.0f), Vec2(120.0f, 40.0f), 22.0f);
    row_label(audio, "EffectsLabel", "EFFECTS VOLUME", 40.0f);
    effects_slider_ =
        slider(e, audio, "EffectsVolume", Vec2(110.0f, 40.0f), 0.0f, 100.0f, true, this, "SetEffectsVolume");
    effects_value_ = text(e, audio, "EffectsValue", "", Vec2(370.0f, 40.0f), Vec2(120.0f, 40.0f), 22.0f);
    text(e, audio, "Note", "The music and sound switches of the main settings mute whatever the volumes say.",
         Vec2(0.0f, -60.0f), Vec2(900.0f, 40.0f), 18.0f, engine::TextAlignment::MiddleCenter, kDim);

    // Display and camera.
    SceneObject* display = stretch(e, window, "DisplayPage");
    pages_.push_back(display);
    // `what` is the word that Toggle compares, so the two must agree. The returned text is the
    // button's own label, on which refresh writes ON or OFF.
    auto toggle_row = [&](const char* name, const char* label, const char* what, float y) {
        row_label(display, (std::string(name) + "Label").c_str(), label, y);
        SceneObject* b =
            button(e, display, name, "", Vec2(10.0f, y), Vec2(160.0f, 40.0f), this, "Toggle", what);
        return b->child(0)->get_component<engine::Text>();
    };
    fullscreen_value_ = toggle_row("Fullscreen", "FULLSCREEN", "fullscreen", 160.0f);
    vsync_value_ = toggle_row("VSync", "VSYNC", "vsync", 105.0f);
    row_label(display, "FrameCapLabel", "FRAME CAP (VSYNC OFF)", 50.0f);
    for (size_t i = 0; i < std::size(settings::kFrameCaps); ++i) {
        const int cap = settings::kFrameCaps[i];
        const std::string label = cap == 0 ? "UNLIMITED" : std::to_string(cap);
        // One x for each entry of kFrameCaps, in the same order; a longer list of caps needs more
        // positions here, or xs[i] reads past the end. The last is set further out because its
        // button is 150 wide and the others 100.
        const float xs[] = {-50.0f, 60.0f, 170.0f, 300.0f};
        SceneObject* b =
            button(e, display, "Cap" + (cap == 0 ? std::string("Unlimited") : std::to_string(cap)), label,
                   Vec2(xs[i], 50.0f), Vec2(cap == 0 ? 150.0f : 100.0f, 40.0f), this, "SetFrameCap", {});
        auto* btn = b->get_component<engine::Button>();
        // Switches the button from no argument to a number, which SetFrameCap receives as a float;
        // for the unlimited button that number is 0.
        btn->argument = engine::ButtonArgument::Number;
        btn->number_argument = static_cast<float>(cap);
        cap_buttons_.push_back(b->get_component<engine::Image>());
    }
    row_label(display, "UiScaleLabel", "UI SCALE", -5.0f);
    for (size_t i = 0; i < std::size(settings::kUiScales); ++i) {
        const int pct = settings::kUiScales[i];
        // Centres run from -40 for 75 % to 420 for 150 % in steps of 92, leaving 8 between buttons
        // 84 wide. The right edge at 462 is inside the window's half width of 520.
        SceneObject* b = button(e, display, "Scale" + std::to_string(pct), percent(pct),
                                Vec2(-40.0f + 92.0f * static_cast<float>(i), -5.0f), Vec2(84.0f, 40.0f), this,
                                "SetUiScale", {}, 18.0f);
        auto* btn = b->get_component<engine::Button>();
        btn->argument = engine::ButtonArgument::Number;
        btn->number_argument = static_cast<float>(pct);
        scale_buttons_.push_back(b->get_component<engine::Image>());
    }
    row_label(display, "SensitivityLabel", "CAMERA SENSITIVITY", -60.0f);
    // Not limited to whole numbers; SetSensitivity does the rounding to steps.
    sensitivity_slider_ = slider(e, display, "Sensitivity", Vec2(110.0f, -60.0f), settings::kMinSensitivity,
                                 settings::kMaxSensitivity, false, this, "SetSensitivity");
    sensitivity_value_ =
        text(e, display, "SensitivityValue", "", Vec2(370.0f, -60.0f), Vec2(120.0f, 40.0f), 22.0f);
    invert_value_ = toggle_row("InvertY", "INVERT CAMERA Y", "invert", -115.0f);
}

// Brings the widgets in line with page_, the capture state, the bindings and values_, and changes
// none of these, so it can be called after any change. Before build has run it does nothing, since
// the vectors are still empty.
void SettingsPages::refresh() {
    if (!built_) {
        return;
    }
    const char* names[] = {"controls", "audio", "display"};
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (SceneObject* p = pages_[i].get()) {
            p->set_active(page_ == names[i]);
        }
        if (engine::Image* t = tabs_[i].get()) {
            t->color = page_ == names[i] ? kChosen : kButton;
        }
    }
    const engine::Bindings& b = engine().input().bindings();
    const auto& actions = engine::Bindings::actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        for (int s = 0; s < 3; ++s) {
            // Three labels per action in slot order: the gamepad label of action 2 is at 2 * 3 + 2
            // = 8. Fixed gamepad cells are skipped because their text was set once in build.
            engine::Text* t = slot_labels_[i * 3 + static_cast<size_t>(s)].get();
            if (!t || (s == 2 && actions[i].fixed_pad)) {
                continue;
            }
            // capture_slot_ keeps its last value after a capture ends; the empty capture_action_
            // is what stops a slot from showing the prompt.
            const bool waiting = capture_action_ == actions[i].id && capture_slot_ == kSlots[s];
            t->text = waiting ? (s == 2 ? "PRESS A BUTTON" : "PRESS A KEY")
                              : engine::input_label(b.get(actions[i].id, kSlots[s]));
            t->color = waiting ? kChosen : kInk;
        }
    }
    // Set without notifying: a notification would run the slider's handler, which ends in
    // apply_and_store and so in refresh again.
    if (engine::Slider* s = music_slider_.get()) {
        s->set_value_without_notify(static_cast<float>(values_.music_volume));
    }
    if (engine::Slider* s = effects_slider_.get()) {
        s->set_value_without_notify(static_cast<float>(values_.effects_volume));
    }
    if (engine::Slider* s = sensitivity_slider_.get()) {
        s->set_value_without_notify(values_.camera_sensitivity);
    }
    if (engine::Text* t = music_value_.get()) {
        t->text = percent(values_.music_volume);
    }
    if (engine::Text* t = effects_value_.get()) {
        t->text = percent(values_.effects_volume);
    }
    if (engine::Text* t = sensitivity_value_.get()) {
        t->text = factor(values_.camera_sensitivity);
    }
    auto on_off = [](const engine::Ref<engine::Text>& r, bool on) {
        if (engine::Text* t = r.get()) {
            t->text = on ? "ON" : "OFF";
        }
    };
    on_off(fullscreen_value_, values_.fullscreen);
    on_off(vsync_value_, values_.vsync);
    on_off(invert_value_, values_.camera_invert_y);
    for (size_t i = 0; i < cap_buttons_.size(); ++i) {
        if (engine::Image* img = cap_buttons_[i].get()) {
            // Button i was built from entry i of the list, so the index alone says which cap it
            // stands for. The scale buttons work the same way.
            img->color = settings::kFrameCaps[i] == values_.frame_cap ? kChosen : kButton;
        }
    }
    for (size_t i = 0; i < scale_buttons_.size(); ++i) {
        if (engine::Image* img = scale_buttons_[i].get()) {
            img->color = settings::kUiScales[i] == values_.ui_scale ? kChosen : kButton;
        }
    }
}

// Returns a reference to the label's own text, so it changes with the next set_status. The static
// empty string gives a missing label something that outlives the call.
const std::string& SettingsPages::status() const {
    static const std::string none;
    const engine::Text* t = status_.get();
    return t ? t->text : none;
}

void SettingsPages::set_status(const std::string& line) {
    if (engine::Text* t = status_.get()) {
        t->text = line;
    }
}

void SettingsPages::ShowPage(const std::string& page) {
    // Any other name would match no page in refresh and leave all three hidden, so it is turned
    // away before page_ changes.
    if (page != "controls" && page != "audio" && page != "display") {
        return;
    }
    cancel_capture();
    page_ = page;
    refresh();
}

// [SECTION] Rebinding

void SettingsPages::Rebind(const std::string& slot) {
    // "Pause/Alt" gives "Pause" and "Alt". Without a slash the whole text is the action and the
    // slot name is empty, which matches no slot; s then ends at 3 and the request is logged and
    // dropped.
    const size_t cut = slot.find('/');
    const std::string action = slot.substr(0, cut);
    const std::string which = cut == std::string::npos ? std::string() : slot.substr(cut + 1);
    const engine::ActionInfo* info = engine::Bindings::find_action(action);
    int s = 0;
    while (s < 3 && which != kSlotNames[s]) {
        ++s;
    }
    if (!info || s == 3 || (s == 2 && info->fixed_pad)) {
        engine::log_warning(describe() + ": no binding slot '" + slot + "'");
        return;
    }
    // Only records the slot and arms the input; the press is collected by on_frame later. A slot
    // that was already waiting is simply replaced by the new one.
    capture_action_ = action;
    capture_slot_ = kSlots[s];
    engine().input().arm_capture();
    // Pause can itself be bound to Escape, so for that action the hint about cancelling is left
    // out.
    set_status(std::string(s == 2 ? "Press a gamepad button for " : "Press a key or mouse button for ") +
               info->label + (action == "Pause" ? "." : ". Escape cancels."));
    refresh();
}

void SettingsPages::on_frame() {
    if (capture_action_.empty()) {
        return;
    }
    engine::Input& in = engine().input();
    // The result is taken before asking whether the capture is still armed: a finished capture may
    // no longer be, and the other order would then throw the press away.
    const std::string got = in.take_captured();
    if (!got.empty()) {
        finish_capture(got);
    } else if (!in.capture_armed()) {
        // Something else ended the capture (focus lost): stop waiting.
        cancel_capture();
        refresh();
    }
}

void SettingsPages::finish_capture(const std::string& input) {
    engine::Input& in = engine().input();
    const engine::ActionInfo* info = engine::Bindings::find_action(capture_action_);
    const bool escape = input == "escape" || input == "joystick button 6";
    // For every action but Pause these two inputs cancel. For Pause they go on to the checks below
    // like any other input and can be bound.
    if (escape && capture_action_ != "Pause") {
        cancel_capture();
        set_status("Not changed.");
        refresh();
        return;
    }
    if (!engine::Bindings::fits(capture_slot_, input)) {
        // The wrong kind for this column: keep waiting for one that fits.
        set_status(capture_slot_ == engine::BindingSlot::Pad
                       ? "That is not a gamepad button: press one on the gamepad."
                       : "Gamepad buttons go in the GAMEPAD column: press a key or mouse button.");
        // The refused press used up the capture, so it is armed again. capture_action_ stays set,
        // which keeps on_frame polling for the same slot.
        in.arm_capture();
        return;
    }
    // A copy, because capture_action_ is cleared before the messages are put together.
    const std::string action = capture_action_;
    // Has to be read before bind replaces it: in a swap this is the input the other action ends up
    // with. If an action on F takes G from another, the message says that the other one now has F.
    const std::string before = in.bindings().get(action, capture_slot_);
    // Returns the id of the action that lost this input, or an empty string when no other action
    // had it.
    const std::string gave_up = in.bindings().bind(action, capture_slot_, input);
    capture_action_.clear();
    std::string line = engine::input_label(input) + " is now " + (info ? info->label : action) + ".";
    if (!gave_up.empty()) {
        const engine::ActionInfo* other = engine::Bindings::find_action(gave_up);
        line = engine::input_label(input) + " moved from " + (other ? other->label : gave_up) + " to " +
               (info ? info->label : action) + "; " + (other ? other->label : gave_up) + " now has " +
               engine::input_label(before) + ".";
    }
    engine::log("settings: " + action + " " + kSlotNames[static_cast<int>(capture_slot_)] + " = " + input +
                (gave_up.empty() ? "" : " (swapped with " + gave_up + ")"));
    set_status(line);
    // A new binding is stored and saved at once, while the options wait for their save until the
    // panel closes.
    in.bindings().store(engine().prefs());
    engine().prefs().save();
    refresh();
}

// Callers run this without asking whether a slot is waiting; when none is, the input's capture is
// left untouched. It does not redraw, so a caller that stays open has to call refresh.
void SettingsPages::cancel_capture() {
    if (capture_action_.empty()) {
        return;
    }
    capture_action_.clear();
    engine().input().cancel_capture();
}

// The capture ends first, so that a late press cannot change a binding after the reset. The
// options in values_ are not affected.
void SettingsPages::ResetBindings() {
    cancel_capture();
    engine().input().bindings().reset();
    engine().input().bindings().store(engine().prefs());
    engine().prefs().save();
    set_status("Every control is back to its default.");
    refresh();
}

// [SECTION] Options

void SettingsPages::apply_and_store() {
    settings::write(engine().prefs(), values_);
    settings::apply(engine(), values_);
    refresh();
}

void SettingsPages::SetMusicVolume(float pct) {
    // Rounded to the nearest percent, so 49.6 becomes 50, and then held within 0..100.
    values_.music_volume = std::clamp(static_cast<int>(std::lround(pct)), 0, 100);
    apply_and_store();
}

void SettingsPages::SetEffectsVolume(float pct) {
    values_.effects_volume = std::clamp(static_cast<int>(std::lround(pct)), 0, 100);
    apply_and_store();
}

void SettingsPages::SetSensitivity(float k) {
    // A NaN would pass through both the rounding and the clamp and end up in the store, so such a
    // value leaves the setting as it was.
    if (!std::isfinite(k)) {
        return;
    }
    // Steps of 0.05 read better than a float's noise.
    k = std::round(k * 20.0f) / 20.0f;
    // 1.23 arrives here as 25 / 20 = 1.25. Clamping after the rounding makes sure that the stored
    // value is within the limits.
    values_.camera_sensitivity = std::clamp(k, settings::kMinSensitivity, settings::kMaxSensitivity);
    apply_and_store();
}

void SettingsPages::SetFrameCap(float fps) {
    const int cap = static_cast<int>(std::lround(fps));
    // A number that is not offered is ignored and the current cap stays, unlike in settings::read,
    // which falls back to 60.
    if (std::find(std::begin(settings::kFrameCaps), std::end(settings::kFrameCaps), cap) ==
        std::end(settings::kFrameCaps)) {
        return;
    }
    values_.frame_cap = cap;
    apply_and_store();
}

void SettingsPages::SetUiScale(float pct) {
    const int v = static_cast<int>(std::lround(pct));
    // Stricter than settings::read, which accepts anything from 75 to 150. A stored 80 therefore
    // stays in effect with no scale button marked until one is pressed.
    if (std::find(std::begin(settings::kUiScales), std::end(settings::kUiScales), v) ==
        std::end(settings::kUiScales)) {
        return;
    }
    values_.ui_scale = v;
    apply_and_store();
}

void SettingsPages::Toggle(const std::string& what) {
    if (what == "fullscreen") {
        values_.fullscreen = !values_.fullscreen;
    } else if (what == "vsync") {
        values_.vsync = !values_.vsync;
    } else if (what == "invert") {
        values_.camera_invert_y = !values_.camera_invert_y;
    } else {
        // An unknown word returns before anything is written or applied.
        return;
    }
    apply_and_store();
    // The host may refuse (no vsync on this driver): show what is in effect.
    const engine::DisplayOptions now = engine().app().display();
    // If vsync was switched on and the host left it off, values_ returns to off, the store is
    // corrected and the button reads OFF. Nothing is applied again, because these values came from
    // the host.
    if (values_.vsync != now.vsync || values_.fullscreen != now.fullscreen) {
        values_.vsync = now.vsync;
        values_.fullscreen = now.fullscreen;
        settings::write(engine().prefs(), values_);
        refresh();
    }
}

} // namespace game
