// UICustomization: editor states, the sliders, saving, resetting and loading the layout record.
#include "game/menu/ui_customization.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/back_stack.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/profile/pref_keys.h"
#include "platform/touch/sprite_animator.h"

#include <algorithm>

namespace game {

using engine::Color;
using engine::Need;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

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

void set_colour(platform::SpriteAnimator* animator, const Color& c) {
    if (animator) {
        animator->set_color(c);
    }
}

} // namespace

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
}

void UICustomization::methods(engine::MethodTable& m) {
    m.add("CustomizeControll", &UICustomization::CustomizeControll);
    m.add("ButtonSize", &UICustomization::ButtonSize);
    m.add("ButtonTranparency", &UICustomization::ButtonTranparency);
    m.add("SaveData", &UICustomization::SaveData);
    m.add("ResetData", &UICustomization::ResetData);
    m.add("Exit", &UICustomization::Exit);
}

// [SECTION] Lifecycle and states

void UICustomization::on_created() {
    Instance = this;
    // Back in the editor leaves it the way its own Cancel does.
    engine().system<engine::BackStack>().add(drageableUICanvas, [this] { Exit(); });
    for (size_t i = 0; i < uiButtons.size(); ++i) {
        if (!uiButtons[i].controllButton || !uiButtons[i].dragableButton) {
            engine::log_error(describe() + ": record " + std::to_string(i) + " lacks its " +
                              (uiButtons[i].dragableButton ? "live control" : "proxy") +
                              "; that control is left out of the layout");
        }
    }
    if (pref::read_int(engine().prefs(), pref::IsPositionChanged) == 1) {
        LoadDataFromPrefs();
    }
}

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
    return uiButtons[static_cast<size_t>(record)].dragableButton.get();
}

bool UICustomization::proxy_color(const RectTransform& proxy, Color& out) {
    if (engine::Image* img = image_of(child_of(proxy, 1))) {
        out = img->color;
        return true;
    }
    return false;
}

void UICustomization::ButtonSize(float value) {
    if (RectTransform* p = proxy(index, "ButtonSize")) {
        p->set_local_scale(Vec3(value));
    }
}

void UICustomization::ButtonTranparency(float value) {
    color.a = value;
    if (RectTransform* p = proxy(index, "ButtonTranparency")) {
        ColorProxy(*p, color);
    }
}

void UICustomization::ColorProxy(RectTransform& proxy, const Color& c) {
    SceneObject* obj = proxy.object();
    for (size_t i = 1; i < obj->child_count(); ++i) {
        if (engine::Image* img = image_of(obj->child(i))) {
            img->color = c;
        }
    }
}

// [SECTION] Colouring a live control

void UICustomization::ColorLiveControl(RectTransform& control, int32_t record, const Color& c) {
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
        set_colour(animator_of<platform::ButtonSpriteAnimator>(child_of(control, 0)), c);
    }
}

// [SECTION] The stored layout

void UICustomization::SaveDataToPrefs(RectTransform& transform, int32_t arrIndex) {
    engine::PreferenceStore& prefs = engine().prefs();
    const Vec2 position = transform.anchored_position;
    const Vec3 scale = transform.local_scale();
    Color shown;
    if (!proxy_color(transform, shown)) {
        engine::log_error(describe() + ": record " + std::to_string(arrIndex) +
                          ": the proxy's child 1 has no image; its opacity is stored as 1");
        shown.a = 1.0f;
    }
    pref::write_float(prefs, pref::positionX, arrIndex, position.x);
    pref::write_float(prefs, pref::positionY, arrIndex, position.y);
    pref::write_float(prefs, pref::scaleX, arrIndex, scale.x);
    pref::write_float(prefs, pref::scaleY, arrIndex, scale.y);
    pref::write_float(prefs, pref::scaleZ, arrIndex, scale.z);
    pref::write_float(prefs, pref::Transparency, arrIndex, shown.a);
}

void UICustomization::LoadDataFromPrefs() {
    const engine::PreferenceStore& prefs = engine().prefs();
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const auto i = static_cast<int32_t>(n);
        RectTransform* p = uiButtons[n].dragableButton.get();
        RectTransform* live = uiButtons[n].controllButton.get();
        const Vec2 position(pref::read_float(prefs, pref::positionX, i),
                            pref::read_float(prefs, pref::positionY, i));
        const Vec3 scale(pref::read_float(prefs, pref::scaleX, i), pref::read_float(prefs, pref::scaleY, i),
                         pref::read_float(prefs, pref::scaleZ, i));
        for (RectTransform* r : {p, live}) {
            if (r) {
                r->anchored_position = position;
                r->set_local_scale(scale);
            }
        }
        color.a = pref::read_float(prefs, pref::Transparency, i);
        if (live) {
            ColorLiveControl(*live, i, color);
        }
    }
}

void UICustomization::SaveData() {
    engine().set_time_scale(1.0f);
    pref::write_int(engine().prefs(), pref::IsPositionChanged, 1);
    for (size_t n = 0; n < uiButtons.size(); ++n) {
        const auto i = static_cast<int32_t>(n);
        RectTransform* p = uiButtons[n].dragableButton.get();
        if (!p) {
            continue;
        }
        if (RectTransform* live = uiButtons[n].controllButton.get()) {
            live->anchored_position = p->anchored_position;
            live->set_local_scale(p->local_scale());
            Color shown;
            if (proxy_color(*p, shown)) {
                ColorLiveControl(*live, i, shown);
            }
        }
        SaveDataToPrefs(*p, i);
    }
    ShowEditor(false);
}

void UICustomization::ResetData() {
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
            ColorProxy(*p, color);
        }
        if (live && live->object()->child_count() > 0) {
            SceneObject* first = child_of(*live, 0);
            set_colour(animator_of<platform::ButtonSpriteAnimator>(first), color);
            if (animator_of<platform::JoystickSpriteAnimator>(first)) {
                set_colour(animator_of<platform::JoystickSpriteAnimator>(child_of(*live, 0)), color);
                set_colour(animator_of<platform::JoystickSpriteAnimator>(child_of(*live, 1)), color);
            }
        }
        if (p) {
            SaveDataToPrefs(*p, static_cast<int32_t>(n));
        }
    }
}

} // namespace game
