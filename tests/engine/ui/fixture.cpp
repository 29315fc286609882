// The UI test world and its test components.
#include "fixture.h"

namespace ui_tests {

namespace {

// The scene-file tests name these classes, so they join the registry before the first test.
class FixtureComponents : public ::testing::Environment {
public:
    // googletest takes ownership of the environment object and calls this before the first test,
    // so static initialisation only hands the object over and leaves the component registry alone.
    void SetUp() override {
        engine::ComponentRegistry::get().add<Listener>();
        engine::ComponentRegistry::get().add<Probe>();
    }
};

::testing::Environment* const fixture_components = ::testing::AddGlobalTestEnvironment(new FixtureComponents);

} // namespace

// Bindings find a handler by these strings, so one that is not added here cannot be called by
// name.
void Listener::methods(engine::MethodTable& m) {
    m.add("Ping", &Listener::Ping);
    m.add("Say", &Listener::Say);
    m.add("Level", &Listener::Level);
    m.add("Amount", &Listener::Amount);
    m.add("Pressed", &Listener::Pressed);
    m.add("Value", &Listener::Value);
}

// Needs a RectTransform under a canvas. The delta is in screen pixels and the position in canvas
// units, so at scale factor 2 a drag of 20 pixels moves the rectangle by 10.
void Probe::on_drag(const engine::PointerEvent& e) {
    note("drag", e);
    auto* rt = get_component<engine::RectTransform>();
    rt->anchored_position += e.delta / rt->canvas()->scale_factor();
}

UiWorld::UiWorld() {
    ui().set_screen_size({800.0f, 600.0f});
    canvas_obj = world.object("Canvas");
    canvas = canvas_obj->add_component<engine::Canvas>();
    listener = world.object("Listener")->add_component<Listener>();
}

// A null parent means the fixture's canvas. With anchors and pivot all zero, pos is the lower-left
// corner's offset from the parent's and size is the rectangle's own size.
engine::RectTransform* UiWorld::rect(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                                     engine::Vec2 size) {
    auto* obj = world.object(name, parent ? parent : canvas_obj);
    auto* rt = obj->add_component<engine::RectTransform>();
    rt->anchor_min = rt->anchor_max = rt->pivot = engine::Vec2(0.0f);
    rt->anchored_position = pos;
    rt->size_delta = size;
    return rt;
}

engine::SceneObject* UiWorld::panel(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                                    engine::Vec2 size) {
    auto* obj = rect(name, parent, pos, size)->object();
    obj->add_component<engine::Image>();
    return obj;
}

// The image added by panel() gives pointers something to hit.
engine::Button* UiWorld::button(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                                engine::Vec2 size) {
    return panel(name, parent, pos, size)->add_component<engine::Button>();
}

// Press and release share one point and one pointer id, with no step between.
void UiWorld::click_at(engine::Vec2 p, int id) {
    ui().pointer_down(id, p);
    ui().pointer_up(id, p);
}

} // namespace ui_tests
