// The demo scene: a field with three small bases at growing distances, so the fog shows.
#include "demo_scene.h"

#include "engine/components/components.h"

#include <cmath>
#include <string>

namespace bench_gfx {
namespace {

// Places one mesh with its renderer and returns the object, so that the caller can set what the
// parameters don't cover, as the dissolving block does. The mesh name also serves as the object's
// name.
engine::SceneObject* shape(engine::Engine& e, const char* mesh, engine::Vec3 pos, engine::Vec3 scale,
                           engine::Color color, const char* material = "standard") {
    auto* obj = e.create_object(mesh);
    obj->set_local_position(pos);
    obj->set_local_scale(scale);
    obj->add_component<engine::MeshHolder>()->mesh = mesh;
    auto* r = obj->add_component<engine::Renderer>();
    r->color = color;
    r->material = material;
    return obj;
}

// Twenty blocks in a 5 by 4 grid, 5 units apart and centred on `centre` (x offsets -10 to 10, z
// offsets -7.5 to 7.5), plus a tower beside them. The layout is computed, not random, so it is the
// same on each run.
void base(engine::Engine& e, engine::Vec3 centre, engine::Color tint) {
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The remainder runs from 0 to 4, so heights go from 2 to 8 in steps of 1.5: i = 1, j
            // = 2 gives 13 % 5 = 3 and a height of 6.5.
            float h = 2.0f + static_cast<float>((i * 7 + j * 3) % 5) * 1.5f;
            // Half the height is added to y because the box is scaled about its middle; this
            // stands the block on the level of `centre`.
            engine::Vec3 p = centre + engine::Vec3(static_cast<float>(i) * 5.0f - 10.0f, h * 0.5f,
                                                   static_cast<float>(j) * 5.0f - 7.5f);
            // Between 0.75 and 0.95 of the tint, so that neighbouring blocks can be told apart.
            // Alpha is passed as 1 and not shaded.
            float shade = 0.75f + 0.05f * static_cast<float>((i + j) % 5);
            shape(e, "box", p, engine::Vec3(3.0f, h, 3.0f),
                  {tint.r * shade, tint.g * shade, tint.b * shade, 1.0f});
        }
    }
    // An offset of 14 clears the grid, whose outermost blocks end at 11.5.
    shape(e, "cylinder", centre + engine::Vec3(14.0f, 5.0f, 0.0f), engine::Vec3(2.5f, 5.0f, 2.5f),
          {0.55f, 0.55f, 0.6f, 1.0f});
    shape(e, "cone", centre + engine::Vec3(14.0f, 11.0f, 0.0f), engine::Vec3(3.5f, 2.0f, 3.5f),
          {0.75f, 0.2f, 0.15f, 1.0f});
}

} // namespace

// Adds to whatever the engine already holds and changes its render settings in place, so a second
// call would put a second set of objects on top of the first.
engine::SceneObject* build_demo_scene(engine::Engine& e) {
    auto& rs = e.render_settings();
    rs.fog = true;
    // The camera stands about 50, 98 and 174 units from the centres of the three bases, so they
    // all fall between the two fog distances.
    rs.fog_start_distance = 40.0f;
    rs.fog_end_distance = 220.0f;
    rs.fog_color = {0.68f, 0.75f, 0.82f, 1.0f};
    rs.ambient_sky_color = {0.45f, 0.5f, 0.58f, 1.0f};
    // Sun over the viewer's left shoulder, so the faces we look at are lit.
    rs.light_direction = {0.45f, -1.0f, 0.6f};

    auto* cam = e.create_object("Main Camera");
    cam->set_local_position({0.0f, 14.0f, -32.0f});
    auto* camera = cam->add_component<engine::Camera>();
    // The background has the fog's colour, so that distant shapes fade into it without a visible
    // edge.
    camera->clear_color = rs.fog_color;
    // Comes after the position is set, since the direction depends on where the camera stands.
    cam->look_at({0.0f, 2.0f, 20.0f});

    shape(e, "plane", {0.0f, 0.0f, 60.0f}, {40.0f, 1.0f, 40.0f}, {0.36f, 0.55f, 0.3f, 1.0f});
    base(e, {-18.0f, 0.0f, 12.0f}, {0.85f, 0.8f, 0.7f, 1.0f});
    base(e, {30.0f, 0.0f, 60.0f}, {0.7f, 0.75f, 0.9f, 1.0f});
    base(e, {-20.0f, 0.0f, 140.0f}, {0.9f, 0.7f, 0.6f, 1.0f});

    // Trees: a trunk and a cone.
    for (int k = 0; k < 14; ++k) {
        float x = -40.0f + static_cast<float>(k) * 7.0f;
        // 37 and 23 share no factor, so the fourteen trees get different depths between 30 and 52:
        // k = 1 gives 37 % 23 = 14 and z = 44.
        float z = 30.0f + static_cast<float>((k * 37) % 23);
        shape(e, "cylinder", {x, 1.0f, z}, {0.5f, 1.0f, 0.5f}, {0.45f, 0.3f, 0.18f, 1.0f});
        shape(e, "cone", {x, 3.5f, z}, {2.6f, 3.5f, 2.6f}, {0.18f, 0.45f, 0.2f, 1.0f});
    }

    // The creature: a capsule body and a sphere head.
    shape(e, "capsule", {4.0f, 3.0f, -6.0f}, {2.0f, 3.0f, 2.0f}, {0.55f, 0.3f, 0.65f, 1.0f});
    shape(e, "sphere", {4.0f, 7.6f, -6.0f}, {2.2f, 2.2f, 2.2f}, {0.6f, 0.35f, 0.7f, 1.0f});

    // A dissolving block with its glowing edge, and a glowing marker.
    auto* d = shape(e, "box", {-6.0f, 2.0f, -8.0f}, {4.0f, 4.0f, 4.0f}, {0.3f, 0.6f, 0.9f, 1.0f}, "dissolve");
    // shape() has already added the Renderer, so the lookup finds one.
    d->get_component<engine::Renderer>()->dissolve = 0.45f;
    d->get_component<engine::Renderer>()->dissolve_edge = {1.0f, 0.55f, 0.1f, 1.0f};
    shape(e, "sphere", {10.0f, 1.5f, 2.0f}, {1.5f, 1.5f, 1.5f}, {1.0f, 0.8f, 0.2f, 1.0f}, "glow");

    // Fire on a wrecked block.
    auto* fire = e.create_object("Fire");
    fire->set_local_position({-1.0f, 0.5f, -2.0f});
    auto* ps = fire->add_component<engine::ParticleSystem>();
    ps->rate = 60.0f;
    ps->burst = 20;
    ps->speed = 3.0f;
    ps->spread = 0.3f;
    ps->lifetime = 1.2f;
    ps->start_size = 1.4f;
    ps->end_size = 0.3f;
    // Started last, so that the first particles already follow the settings above.
    ps->play();
    return cam;
}

// Builds the whole list from its arguments and keeps nothing between calls, so equal arguments
// give equal lists. Items are appended back to front: a panel comes before its fill and its label,
// and swapping them would hide the later ones.
engine::UiDrawList demo_hud(int width, int height, float time) {
    using engine::UiDrawItem;
    engine::UiDrawList list;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // The layout is designed for a height of 720 and scales with height alone: 1440 gives s = 2.
    // Width just moves what is anchored to the right edge or the middle.
    const float s = h / 720.0f;
    auto quad = [&](engine::Vec2 a, engine::Vec2 b, engine::Color c, const char* sprite = "",
                    engine::FillMethod fm = engine::FillMethod::None, float fill = 1.0f) {
        UiDrawItem it;
        it.kind = UiDrawItem::Kind::Quad;
        it.min = a;
        it.max = b;
        it.color = c;
        it.sprite = sprite;
        it.fill_method = fm;
        it.fill_amount = fill;
        list.items.push_back(it);
    };
    auto text = [&](engine::Vec2 a, engine::Vec2 b, const std::string& t, float size, engine::Color c, int ax,
                    int ay) {
        UiDrawItem it;
        it.kind = UiDrawItem::Kind::Text;
        it.min = a;
        it.max = b;
        it.text = t;
        it.font_size = size;
        it.color = c;
        it.align_x = ax;
        it.align_y = ay;
        list.items.push_back(it);
    };
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    quad({0.0f, 0.0f}, {w, 64.0f * s}, {0.05f, 0.07f, 0.1f, 0.55f});
    text({20.0f * s, 0.0f}, {w * 0.5f, 64.0f * s}, "Basebreaker", 34.0f * s, white, -1, 0);
    const char* bases[] = {"Base 1: 42%", "Base 2: 85%", "Base 3: 7%"};
    for (int i = 0; i < 3; ++i) {
        // Counted back from the right edge: at 1280 by 720 the panels start at 710, 900 and 1090,
        // and the last ends at 1260, a margin of 20.
        float x0 = w - (3 - static_cast<float>(i)) * 190.0f * s;
        quad({x0, 14.0f * s}, {x0 + 170.0f * s, 50.0f * s}, {0.15f, 0.18f, 0.22f, 0.8f}, "button");
        text({x0, 14.0f * s}, {x0 + 170.0f * s, 50.0f * s}, bases[i], 20.0f * s, white, 0, 0);
    }
    // Health meter.
    quad({20.0f * s, 84.0f * s}, {320.0f * s, 106.0f * s}, {0.1f, 0.1f, 0.1f, 0.7f}, "round");
    // Inset by 2 on each side so the dark panel shows as a border. The 0.7 fill and the "70 / 100"
    // text are separate constants and have to be changed together.
    quad({22.0f * s, 86.0f * s}, {318.0f * s, 104.0f * s}, {0.85f, 0.15f, 0.15f, 1.0f}, "round",
         engine::FillMethod::Horizontal, 0.7f);
    text({20.0f * s, 108.0f * s}, {320.0f * s, 134.0f * s}, "Health 70 / 100", 18.0f * s, white, -1, -1);
    // Power buttons with their refill meters.
    const char* powers[] = {"STOMP", "ZAVEL"};
    for (int i = 0; i < 2; ++i) {
        // The first button is centred 90 from the right edge, the second 240; with a radius of 60
        // that leaves a gap of 30 between them.
        float cx = w - (90.0f + static_cast<float>(i) * 150.0f) * s;
        float cy = h - 100.0f * s;
        float r = 60.0f * s;
        quad({cx - r, cy - r}, {cx + r, cy + r}, {0.1f, 0.1f, 0.12f, 0.6f}, "circle");
        // fmod wraps the fill back below 1, so a meter refills in 10 units of time. At time 0 the
        // two stand at 0.35 and 0.75, and the second wraps at 2.5.
        float fill = std::fmod(0.35f + 0.4f * static_cast<float>(i) + time * 0.1f, 1.0f);
        quad({cx - r, cy - r}, {cx + r, cy + r}, {1.0f, 0.65f, 0.1f, 0.85f}, "circle",
             engine::FillMethod::Radial360, fill);
        // Covers the middle of the radial fill, leaving a ring 0.2 r wide (12 at s = 1) visible as
        // the meter.
        quad({cx - r * 0.8f, cy - r * 0.8f}, {cx + r * 0.8f, cy + r * 0.8f}, {0.12f, 0.14f, 0.18f, 0.95f},
             "circle");
        text({cx - r, cy - r}, {cx + r, cy + r}, powers[i], 22.0f * s, white, 0, 0);
    }
    // The stick.
    quad({40.0f * s, h - 240.0f * s}, {240.0f * s, h - 40.0f * s}, {1.0f, 1.0f, 1.0f, 0.5f}, "joystick");
    // The knob shares the stick's centre, 140 from the left and from the bottom, so it appears at
    // rest.
    quad({105.0f * s, h - 175.0f * s}, {175.0f * s, h - 105.0f * s}, {1.0f, 1.0f, 1.0f, 0.7f}, "circle");
    // A message line.
    quad({w * 0.5f - 330.0f * s, h - 150.0f * s}, {w * 0.5f + 330.0f * s, h - 96.0f * s},
         {0.0f, 0.0f, 0.0f, 0.45f}, "button");
    text({w * 0.5f - 330.0f * s, h - 150.0f * s}, {w * 0.5f + 330.0f * s, h - 96.0f * s},
         "The first base is in ruins. Heal its land!", 24.0f * s, {1.0f, 0.92f, 0.6f, 1.0f}, 0, 0);
    return list;
}

} // namespace bench_gfx
