// UICustomization: editor states, the sliders, saving, resetting and loading the layout record.
#include "game/menu/ui_customization.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/back_stack.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/profile/extra_keys.h"
#include "game/profile/pref_keys.h"
#include "platform/touch/sprite_animator.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Color;
using engine::Need;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Edits a control layout on proxies and carries it over to the live controls. On creation the
// proxies' authored colours are captured first, since later tints multiply those captured colours,
// and then a stored layout is applied. The sliders act on the selected proxy; saving copies
// proxies to live controls and to the preferences, cancelling copies live positions back, and
// resetting writes the defaults to both sides. A record's place in the list ties all this
// together: it numbers the preference keys and picks the recolouring rule, so reordering records
// changes what a stored layout means.
constexpr float kEditingTimeScale = 0.001f;

engine::Image* image_of(SceneObject* obj) {
    return obj ? obj->get_component<engine::Image>() : nullptr;
}

template <class A> A* animator_of(SceneObject* obj) {
    return obj ? obj->get_component<A>() : nullptr;
}

SceneObject* child_of(const RectTransform& rect, size_t i) {
    return rect.object()->child(i);
}

// Accepts null, so callers can pass the result of a component lookup straight in.
void set_colour(platform::SpriteAnimator* animator, const Color& c) {
    if (animator) {
        animator->set_color(c);
    }
}

// The art's own alpha is dropped, so opacity replaces and does not compound: art red 0.5 under
// tint red 0.8 gives 0.4, while art alpha 0.3 under alpha 0.6 gives 0.6.
Color tinted(const Color& art, const Color& c) {
    return Color{art.r * c.r, art.g * c.g, art.b * c.b, c.a};
}

// A stored float, or `fallback` when the key is absent (controls added since the layout was saved).
float stored_or(const engine::PreferenceStore& prefs, const game::pref::NumberedFloatKey& key, int32_t i,
                float fallback) {
    const std::string name = key.name(i);
    return prefs.has_key(name) ? prefs.get_float(name, fallback) : fallback;
}

// The nearest of `targets` to any of `features`, within reach: the offset that lands on it.
bool nearest_snap(const float (&features)[3], const std::vector<float>& targets, float reach, float& offset,
                  float& at) {
    // `best` shrinks with every hit, so a later pair must be at least as near to win; a distance
    // equal to the reach counts, and a tie goes to the last pair. With reach 8, a feature at 98
    // and targets 100 and 105, 100 wins with offset 2. Without a hit, `offset` and `at` keep their
    // old values.
    float best = reach;
    bool found = false;
    for (const float t : targets) {
        for (const float f : features) {
            if (std::fabs(t - f) <= best) {
                best = std::fabs(t - f);
                offset = t - f;
                at = t;
                found = true;
            }
        }
    }
    return found;
}

} // namespace

// The lists are filled from the records, offered to the visitor, and the records rebuilt from
// whatever the lists then hold, so one routine serves visitors that read the fields and visitors
// that replace them.
void UICustomization::visit(engine::FieldVisitor& v) {
    // The records travel as parallel lists; a list left shorter leaves its part of the later records empty.
    std::vector<engine::Ref<RectTransform>> controls;
    std::vector<engine::Ref<RectTransform>> proxies;
    std::vector<Vec3> defaults;
    for (const UIButtons& b : uiButtons) {
        controls.push_back(b.controllButton);
        proxies.push_back(b.dragableButton);
        defaults.emplace_back(b.vectorPosition.x, b.vectorPosition.y, b.vectorPosition.z);
    }
    // Live controls sit on the scene's play canvas: a file holding only the editor leaves them to the
    // scene that includes it.
    v.field("uiButtons.controllButton", controls);
    v.field("uiButtons.dragableButton", proxies, Need::Required);
    v.field("uiButtons.vectorPosition", defaults);
    // The longest list sets the count: 8 proxies with 6 defaults give 8 records, the last two with
    // a default position of zero, which is where ResetData would put them.
    uiButtons.resize(std::max({controls.size(), proxies.size(), defaults.size()}));
    for (size_t i = 0; i < uiButtons.size(); ++i) {
        UIButtons& b = uiButtons[i];
        b.controllButton = i < controls.size() ? controls[i] : nullptr;
        b.dragableButton = i < proxies.size() ? proxies[i] : nullptr;
        const Vec3 d = i < defaults.size() ? defaults[i] : Vec3(0.0f);
        b.vectorPosition = VectorPosition{d.x, d.y, d.z};
    }
    v.field("drageableUICanvas", drageableUICanvas, Need::Required);
    v.field("playerControllCanvas", playerControllCanvas);
    v.field("buttonSize", buttonSize, Need::Required);
    v.field("transparency", transparency, Need::Required);
    v.field("index", index);
    v.field("color", color);
    v.field("guideVertical", guideVertical);
    v.field("guideHorizontal", guideHorizontal);
    v.field("snapLabel", snapLabel);
}

void UICustomization::methods(engine::MethodTable& m) {
    m.add("CustomizeControll", &UICustomization::CustomizeControll);
    m.add("ButtonSize", &UICustomization::ButtonSize);
    m.add("ButtonTranparency", &UICustomization::ButtonTranparency);
    m.add("SaveData", &UICustomization::SaveData);
    m.add("ResetData", &UICustomization::ResetData);
    m.add("Exit", &UICustomization::Exit);
    m.add("ToggleSnapping", &UICustomization::ToggleSnapping);
}

// [SECTION] Lifecycle and states

void UICustomization::on_created() {
    Instance = this;
    // Back in the editor leaves it the way its own Cancel does.
    engine().system<engine::BackStack>().add(drageableUICanvas, [this] { Exit(); });
    // An incomplete record is only logged, not removed: taking it out would shift the numbers of
    // the records after it, and with them their keys and colour rules.
    for (size_t i = 0; i < uiButtons.size(); ++i) {
        if (!uiButtons[i].controllButton || !uiButtons[i].dragableButton) {
            engine::log_error(describe() + ": record " + std::to_string(i) + " lacks its " +
                              (uiButtons[i].dragableButton ? "live control" : "proxy") +
                              "; that control is left out of the layout");
        }
    }
    // Has to run before any tint reaches the proxies, or the tinted colours would be taken for the
    // authored ones. The load below also needs it, because look() reads the result, and it needs
    // `live_alpha_` sized, because it is indexed by record.
    capture_looks();
    live_alpha_.assign(uiButtons.size(), 1.0f);
    // SaveData sets this flag to 1; without it the controls stay as the scene has them.
    if (pref::read_int(engine().prefs(), pref::IsPositionChanged) == 1) {
        LoadDataFromPrefs();
    }
    hide_snap_guides();
    show_snap_label();
}

void UICustomization::capture_looks() {
    looks_.assign(uiButtons.size(), {});
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const RectTransform* p = uiButtons[n].dragableButton.get();
        if (!p) {
            continue;
        }
        const SceneObject* obj = p->object();
        for (size_t c = 1; c < obj->child_count(); ++c) {
            const engine::Image* img = image_of(obj->child(c));
            // A child without an image still gets a white entry, so entry c - 1 keeps belonging to
            // child c, the pairing ColorProxy relies on.
            looks_[n].push_back(img ? img->color : Color{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
}

Color UICustomization::look(size_t record, const Color& c) const {
    // A record without a proxy has no captured colours; white then lets `c` through unchanged.
    const bool known = record < looks_.size() && !looks_[record].empty();
    return tinted(known ? looks_[record].front() : Color{1.0f, 1.0f, 1.0f, 1.0f}, c);
}

// The two canvases are switched independently, so an editor loaded without a play canvas still
// opens and closes.
void UICustomization::ShowEditor(bool editing) {
    if (SceneObject* editor = drageableUICanvas.get()) {
        editor->set_active(editing);
    }
    if (SceneObject* play = playerControllCanvas.get()) {
        play->set_active(!editing);
    }
}

void UICustomization::CustomizeControll() {
    engine().set_time_scale(kEditingTimeScale);
    ShowEditor(true);
}

void UICustomization::Exit() {
    // Ends the slowdown begun by CustomizeControll. The scale is set to 1, not to whatever it was
    // before the editor opened.
    engine().set_time_scale(1.0f);
    for (const UIButtons& b : uiButtons) {
        if (b.controllButton && b.dragableButton) {
            b.dragableButton->anchored_position = b.controllButton->anchored_position;
        }
    }
    ShowEditor(false);
}

// [SECTION] Sliders

RectTransform* UICustomization::proxy(int32_t record, const char* caller) const {
    if (record < 0 || static_cast<size_t>(record) >= uiButtons.size()) {
        engine::log_error(describe() + ": " + caller + ": " + std::to_string(record) + " is not a record (" +
                          std::to_string(uiButtons.size()) + " records)");
        return nullptr;
    }
    // May still be null for a valid record whose proxy is not set; that case is not logged here,
    // so callers test the result.
    return uiButtons[static_cast<size_t>(record)].dragableButton.get();
}

// Leaves `out` untouched when it returns false, so a caller has to supply its own value then.
bool UICustomization::proxy_color(const RectTransform& proxy, Color& out) {
    if (engine::Image* img = image_of(child_of(proxy, 1))) {
        out = img->color;
        return true;
    }
    return false;
}

void UICustomization::ButtonSize(float value) {
    if (RectTransform* p = proxy(index, "ButtonSize")) {
        // One value fills all three axes. The live control keeps its size until SaveData copies
        // the proxy's scale.
        p->set_local_scale(Vec3(value));
    }
}

void UICustomization::ButtonTranparency(float value) {
    color.a = value;
    // Serves as the range check for ColorProxy, which indexes the records unchecked. The alpha set
    // above stays in `color` even when the index is not a record.
    if (proxy(index, "ButtonTranparency")) {
        ColorProxy(static_cast<size_t>(index), color);
    }
}

// Tints the captured look, not the colour now shown, so repeated slider moves do not darken the
// image: look red 0.5 under tint 0.8 gives 0.4 each time, where tinting the shown colour would
// give 0.32 on the second move. `record` must be valid.
void UICustomization::ColorProxy(size_t record, const Color& c) {
    RectTransform* p = uiButtons[record].dragableButton.get();
    if (!p) {
        return;
    }
    SceneObject* obj = p->object();
    for (size_t i = 1; i < obj->child_count(); ++i) {
        if (engine::Image* img = image_of(obj->child(i))) {
            // Look entries start at child 1, hence i - 1. An image with no captured entry takes
            // `c` as it is.
            const bool known = record < looks_.size() && i - 1 < looks_[record].size();
            img->color = known ? tinted(looks_[record][i - 1], c) : c;
        }
    }
}

// [SECTION] Colouring a live control

void UICustomization::ColorLiveControl(RectTransform& control, int32_t record, const Color& c) {
    // No look is multiplied in here: `c` is painted as given, so callers pass a finished colour,
    // either from look() or read off a proxy.
    if (record >= 2 && record <= 6) {
        if (engine::Image* img = image_of(control.object())) {
            img->color = c;
        }
    } else if (record == 1) {
        if (SceneObject* stick = child_of(control, 0)) {
            set_colour(animator_of<platform::JoystickSpriteAnimator>(stick->child(0)), c);
            set_colour(animator_of<platform::JoystickSpriteAnimator>(stick->child(1)), c);
        }
    } else if (record == 7) {
        if (engine::Image* img = image_of(child_of(control, 0))) {
            img->color = c;
        }
    } else {
        // Without a button animator on child 0, the lookup gives null and the control keeps its
        // colours.
        set_colour(animator_of<platform::ButtonSpriteAnimator>(child_of(control, 0)), c);
    }
}

// [SECTION] The stored layout

void UICustomization::SaveDataToPrefs(RectTransform& transform, int32_t arrIndex) {
    Color shown;
    if (!proxy_color(transform, shown)) {
        engine::log_error(describe() + ": record " + std::to_string(arrIndex) +
                          ": the proxy's child 1 has no image; its opacity is stored as 1");
        shown.a = 1.0f;
    }
    // Only the alpha of the colour is stored. Red, green and blue come from the captured look and
    // `color` again at the next load.
    store_record(arrIndex, transform.anchored_position, transform.local_scale(), shown.a);
}

// Writes six keys, each numbered by the record, into the preferences. Callers save to disk once,
// after their loop over the records.
void UICustomization::store_record(int32_t record, Vec2 position, const Vec3& scale, float alpha) {
    engine::PreferenceStore& prefs = engine().prefs();
    pref::write_float(prefs, pref::positionX, record, position.x);
    pref::write_float(prefs, pref::positionY, record, position.y);
    pref::write_float(prefs, pref::scaleX, record, scale.x);
    pref::write_float(prefs, pref::scaleY, record, scale.y);
    pref::write_float(prefs, pref::scaleZ, record, scale.z);
    pref::write_float(prefs, pref::Transparency, record, alpha);
}

void UICustomization::LoadDataFromPrefs() {
    const engine::PreferenceStore& prefs = engine().prefs();
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const auto i = static_cast<int32_t>(n);
        RectTransform* p = uiButtons[n].dragableButton.get();
        RectTransform* live = uiButtons[n].controllButton.get();
        // A key that is missing (a control added since the layout was saved) keeps the control as the
        // scene has it: loading zeros would leave it invisible and out of reach for good.
        const RectTransform* own = live ? live : p;
        // The live control's placement is preferred as the fallback, then the proxy's. The
        // fallback works key by key: with only positionX stored, x comes from the store and y from
        // the scene.
        const Vec2 authored = own ? own->anchored_position : Vec2(0.0f);
        const Vec3 authored_scale = own ? own->local_scale() : Vec3(1.0f);
        const Vec2 position(stored_or(prefs, pref::positionX, i, authored.x),
                            stored_or(prefs, pref::positionY, i, authored.y));
        const Vec3 scale(stored_or(prefs, pref::scaleX, i, authored_scale.x),
                         stored_or(prefs, pref::scaleY, i, authored_scale.y),
                         stored_or(prefs, pref::scaleZ, i, authored_scale.z));
        // Both sides get the same values, so the editor opens with each proxy where its live
        // control stands.
        for (RectTransform* r : {p, live}) {
            if (r) {
                r->anchored_position = position;
                r->set_local_scale(scale);
            }
        }
        // Without a stored opacity the live control is not recoloured at all, and its entry in
        // `live_alpha_` stays at the 1 set on creation.
        if (!prefs.has_key(pref::Transparency.name(i))) {
            continue;
        }
        color.a = stored_or(prefs, pref::Transparency, i, live_alpha_[n]);
        live_alpha_[n] = color.a;
        if (live) {
            ColorLiveControl(*live, i, look(n, color));
        }
    }
}

void UICustomization::SaveData() {
    engine().set_time_scale(1.0f);
    // Makes on_created apply the stored layout the next time the editor is created.
    pref::write_int(engine().prefs(), pref::IsPositionChanged, 1);
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const auto i = static_cast<int32_t>(n);
        RectTransform* p = uiButtons[n].dragableButton.get();
        if (!p) {
            // Nothing to copy from, but the record is still kept, as the live control stands.
            if (const RectTransform* live = uiButtons[n].controllButton.get()) {
                store_record(i, live->anchored_position, live->local_scale(), live_alpha_[n]);
            }
            continue;
        }
        if (RectTransform* live = uiButtons[n].controllButton.get()) {
            live->anchored_position = p->anchored_position;
            live->set_local_scale(p->local_scale());
            Color shown;
            // The proxy's shown colour already has the tint multiplied in, so it goes to the live
            // control as it is. If child 1 has no image, the live control and its remembered
            // opacity stay unchanged.
            if (proxy_color(*p, shown)) {
                ColorLiveControl(*live, i, shown);
                live_alpha_[n] = shown.a;
            }
        }
        // Outside the live-control test on purpose of storage: a proxy without a live control
        // still has its placement and opacity written.
        SaveDataToPrefs(*p, i);
    }
    // On disk now: a crash before the next scene change must not lose what the player just saved.
    engine().prefs().save();
    ShowEditor(false);
}

void UICustomization::ResetData() {
    // Only the alpha is reset; the tint's red, green and blue remain and still apply to the
    // proxies below.
    color.a = 1.0f;
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const UIButtons& b = uiButtons[n];
        RectTransform* p = b.dragableButton.get();
        RectTransform* live = b.controllButton.get();
        const Vec2 position(b.vectorPosition.x, b.vectorPosition.y);
        for (RectTransform* r : {p, live}) {
            if (r) {
                r->anchored_position = position;
                r->set_local_scale(Vec3(1.0f));
            }
        }
        if (p) {
            ColorProxy(n, color);
        }
        // Child 0 is fetched next, so a control without children is skipped.
        if (live && live->object()->child_count() > 0) {
            SceneObject* first = child_of(*live, 0);
            set_colour(animator_of<platform::ButtonSpriteAnimator>(first), color);
            if (animator_of<platform::JoystickSpriteAnimator>(first)) {
                set_colour(animator_of<platform::JoystickSpriteAnimator>(child_of(*live, 0)), color);
                set_colour(animator_of<platform::JoystickSpriteAnimator>(child_of(*live, 1)), color);
            }
        }
        if (p) {
            // Relies on ColorProxy having run above: the opacity is read back from the proxy's
            // child 1, which now shows alpha 1.
            SaveDataToPrefs(*p, static_cast<int32_t>(n));
        } else if (live) {
            store_record(static_cast<int32_t>(n), live->anchored_position, live->local_scale(),
                         live_alpha_[n]);
        }
    }
    engine().prefs().save();
}

// [SECTION] Snapping

bool UICustomization::snapping() const {
    const engine::Input& input = engine().input();
    // Shift is tested first and overrides the stored setting without changing it, so snapping
    // resumes when the key is released.
    if (input.key("left shift") || input.key("right shift")) {
        return false;
    }
    return pref::read_int(engine().prefs(), pref::ControlLayoutSnap) != 0;
}

void UICustomization::ToggleSnapping() {
    // Reads the stored setting and not snapping(), which would report off while Shift is held and
    // so could turn the toggle the wrong way.
    const bool on = pref::read_int(engine().prefs(), pref::ControlLayoutSnap) != 0;
    pref::write_int(engine().prefs(), pref::ControlLayoutSnap, on ? 0 : 1);
    show_snap_label();
}

void UICustomization::show_snap_label() {
    if (engine::Text* label = snapLabel.get()) {
        label->text =
            pref::read_int(engine().prefs(), pref::ControlLayoutSnap) != 0 ? "SNAP: ON" : "SNAP: OFF";
    }
}

void UICustomization::hide_snap_guides() {
    for (RectTransform* guide : {guideVertical.get(), guideHorizontal.get()}) {
        if (guide) {
            guide->object()->set_active(false);
        }
    }
}

Vec2 UICustomization::snap_position(const RectTransform& dragged, Vec2 wanted) {
    // Clears the guides of the previous drag step first; below, a guide is shown again only for an
    // axis that snaps in this step.
    hide_snap_guides();
    if (!snapping()) {
        return wanted;
    }
    // The dragged rectangle where `wanted` puts it, in canvas units like the others'.
    engine::UiRect at = dragged.canvas_rect();
    // The rectangle was measured where the proxy stands now, so it is moved by the remaining
    // distance: from anchored x 100 to a wanted 130, both its sides move by 30.
    const Vec2 shift = wanted - dragged.anchored_position;
    at.min += shift;
    at.max += shift;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const UIButtons& b : uiButtons) {
        const RectTransform* other = b.dragableButton.get();
        // The dragged proxy is left out because its own edges would otherwise pull it back to
        // where it was. Hidden proxies are left out so that nothing snaps to something the player
        // can't see.
        if (!other || other == &dragged || !other->object()->active_in_scene()) {
            continue;
        }
        const engine::UiRect r = other->canvas_rect();
        // Each neighbour offers three lines per axis: one spanning x 100 to 140 adds 100, 120 and
        // 140.
        xs.insert(xs.end(), {r.min.x, r.center().x, r.max.x});
        ys.insert(ys.end(), {r.min.y, r.center().y, r.max.y});
    }
    // The grid is the default for both axes, and a neighbour within reach replaces it per axis
    // below. With a step of 10, 43 goes to 40 and 47 to 50.
    Vec2 out(std::round(wanted.x / kSnapGrid) * kSnapGrid, std::round(wanted.y / kSnapGrid) * kSnapGrid);
    float offset = 0.0f;
    float line = 0.0f;
    const float fx[3] = {at.min.x, at.center().x, at.max.x};
    if (nearest_snap(fx, xs, kSnapReach, offset, line)) {
        // The offset was measured from the wanted place, so it is added to `wanted.x` and not to
        // the rounded value. With wanted x 112, a right edge at 137 and a neighbour's left edge at
        // 140, the offset is 3 and the result 115, not the grid's 110.
        out.x = wanted.x + offset;
        if (RectTransform* guide = guideVertical.get()) {
            // `line` is a coordinate from canvas_rect(), so the guide has to be anchored to the
            // same origin to appear on that edge.
            guide->anchored_position.x = line;
            guide->object()->set_active(true);
        }
    }
    const float fy[3] = {at.min.y, at.center().y, at.max.y};
    // `offset` and `line` may still hold the x result, but they are read only after a hit, which
    // overwrites them. The axes are independent: x can land on a neighbour while y stays on the
    // grid.
    if (nearest_snap(fy, ys, kSnapReach, offset, line)) {
        out.y = wanted.y + offset;
        if (RectTransform* guide = guideHorizontal.get()) {
            guide->anchored_position.y = line;
            guide->object()->set_active(true);
        }
    }
    return out;
}

} // namespace game
