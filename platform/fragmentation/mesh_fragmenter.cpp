// Mesh fragmentation: pieces from an object's bounds, thrown through the physics fragment pool, drawn
// by a pool of renderer objects that follow them and dissolve away at the end.
#include "platform/fragmentation/mesh_fragmenter.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Breaks an object into a grid of box pieces, flies each one as a physics fragment and draws it
// with a pooled renderer object. explode() takes the target's bounds and colour, hides it, then
// pairs each new fragment with an entry of visuals_. on_late_frame() copies the physics state onto
// those entries and frees the ones whose fragment has ended. live_ equals the number of entries
// marked in_use, so code that flips that flag must adjust the count too. The scene's current
// fragmenter is found through a SceneInstance slot that on_created() fills and on_removed()
// clears.
MeshFragmenter* MeshFragmenter::instance(engine::Engine& engine) {
    const auto* slot = engine.find_system<engine::SceneInstance<MeshFragmenter>>();
    return slot ? slot->instance.get() : nullptr;
}

namespace {

// Pieces one explosion may throw, whatever `pieces_per_axis` says.
constexpr int kMaxPiecesPerExplosion = 125;

// The object's world bounds: its colliders' when it has any in physics, else its scale around its
// position (the generated meshes are unit sized).
engine::Bounds bounds_of(const engine::SceneObject& obj) {
    // The first usable collider overwrites the box and later ones widen it, so the default value
    // of b never leaks into the result. Triggers are skipped because a large trigger zone would
    // inflate the pieces.
    bool any = false;
    engine::Bounds b;
    obj.each_component_in_children<engine::Collider>([&](engine::Collider* c) {
        if (!c->in_physics() || c->is_trigger()) {
            return;
        }
        const engine::Bounds cb = c->bounds();
        b.min = any ? glm::min(b.min, cb.min) : cb.min;
        b.max = any ? glm::max(b.max, cb.max) : cb.max;
        any = true;
    });
    if (!any) {
        // A scale of (2, 4, 2) at the origin gives a box from (-1, -2, -1) to (1, 2, 1). The abs
        // keeps min below max when a scale is negative.
        const engine::Vec3 half = glm::abs(obj.lossy_scale()) * 0.5f;
        b.min = obj.position() - half;
        b.max = obj.position() + half;
    }
    return b;
}

} // namespace

void MeshFragmenter::visit(engine::FieldVisitor& v) {
    v.field("piecesPerAxis", pieces_per_axis);
    v.field("burstSpeed", burst_speed);
    v.field("liftSpeed", lift_speed);
    v.field("spin", spin);
    v.field("fragmentLifetime", fragment_lifetime);
    v.field("fadeTime", fade_time);
    v.field("mass", mass);
    v.field("maxFragments", max_fragments);
    v.field("removeExploded", remove_exploded);
}

void MeshFragmenter::on_created() {
    auto& slot = engine().system<engine::SceneInstance<MeshFragmenter>>();
    if (slot.instance && slot.instance.get() != this) {
        engine::log_warning(describe() + ": a second mesh fragmenter in the scene; this one takes over");
    }
    slot.instance = this;
    // The clamp comes before the cast, since a negative int would turn into a huge size_t.
    engine().system<engine::PhysicsWorld>().reserve_fragments(
        static_cast<size_t>(std::max(max_fragments, 0)));
}

void MeshFragmenter::on_removed() {
    auto& slot = engine().system<engine::SceneInstance<MeshFragmenter>>();
    // An older fragmenter that was already replaced must not clear the slot of the one that took
    // over.
    if (slot.instance.get() == this) {
        slot.instance = nullptr;
    }
}

// Reuses an idle entry, else grows the pool up to the cap, else retires the oldest. The entry
// comes back not in use, and the caller sets in_use and raises live_. The reference holds only
// until the next call, because push_back may move the vector.
MeshFragmenter::Visual& MeshFragmenter::take_visual() {
    for (Visual& v : visuals_) {
        if (!v.in_use && v.object) {
            return v;
        }
    }
    if (static_cast<int>(visuals_.size()) < std::max(max_fragments, 1)) {
        Visual v;
        engine::SceneObject* o = engine().create_object("Fragment", object());
        o->add_component<engine::MeshHolder>()->mesh = "box";
        auto* r = o->add_component<engine::Renderer>();
        r->material = "dissolve";
        r->cast_shadows = false;
        // Stays hidden until explode() has given it a place, size and colour.
        o->set_active(false);
        v.object = o;
        visuals_.push_back(v);
        return visuals_.back();
    }
    // Full: the oldest fragment goes early.
    Visual* oldest = nullptr;
    // order comes from an increasing counter, so the smallest value is the oldest piece. With a
    // cap of 20 and 27 pieces, an explosion recycles its own first 7.
    for (Visual& v : visuals_) {
        if (v.object && (!oldest || v.order < oldest->order)) {
            oldest = &v;
        }
    }
    retire(*oldest);
    return *oldest;
}

void MeshFragmenter::retire(Visual& v) {
    // Only an entry in use holds a fragment and is counted in live_, so retiring an idle one must
    // change neither.
    if (v.in_use) {
        engine().system<engine::PhysicsWorld>().release_fragment(v.handle);
        --live_;
    }
    v.in_use = false;
    v.handle = {};
    if (v.object) {
        v.object->set_active(false);
    }
}

void MeshFragmenter::explode(engine::SceneObject& obj) {
    if (&obj == object() || !obj.alive()) {
        return;
    }
    auto& physics = engine().system<engine::PhysicsWorld>();
    engine::Random& rng = engine().random();
    // Bounds and colour are read while the object is still active, because bounds_of() ignores
    // colliders that are out of physics.
    const engine::Bounds b = bounds_of(obj);
    engine::Color color{0.6f, 0.6f, 0.6f, 1.0f};
    if (auto* r = obj.get_component<engine::Renderer>()) {
        color = r->color;
    }
    // Gone from view and from the world before the pieces fly, so they do not hit it.
    obj.set_active(false);
    if (remove_exploded) {
        engine().remove(&obj);
    }

    int n = std::max(pieces_per_axis, 1);
    // Lowers the grid until its cube fits the limit: 8 per axis would be 512 pieces, so it drops
    // to 5, which gives exactly 125.
    while (n > 1 && n * n * n > kMaxPiecesPerExplosion) {
        --n;
    }
    // A flat object still gets pieces with some thickness on its thin axis.
    const engine::Vec3 size = glm::max(b.size(), engine::Vec3(0.05f));
    const engine::Vec3 piece = size / static_cast<float>(n);
    const engine::Vec3 centre = b.center();
    // The pieces share the mass evenly: 10 over 27 pieces is about 0.37 each.
    const float piece_mass = std::max(mass, 0.01f) / static_cast<float>(n * n * n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            for (int z = 0; z < n; ++z) {
                engine::FragmentDesc piece_desc;
                // The half step puts the piece at the centre of its cell: a side of 3 cut in 3
                // gives centres 0.5, 1.5 and 2.5 from the minimum.
                piece_desc.position = b.min + piece * (engine::Vec3(x, y, z) + engine::Vec3(0.5f));
                piece_desc.half_extents = piece * 0.5f;
                engine::Vec3 out = piece_desc.position - centre;
                // With an odd count the middle piece sits on the centre and has no outward
                // direction. Normalizing a zero vector would give NaN, so it goes straight up.
                out = glm::length(out) > 1e-4f ? glm::normalize(out) : engine::Vec3(0.0f, 1.0f, 0.0f);
                piece_desc.velocity = out * burst_speed * rng.range_float(0.6f, 1.0f) +
                                      engine::Vec3(0.0f, lift_speed * rng.range_float(0.5f, 1.0f), 0.0f);
                piece_desc.angular_velocity = engine::Vec3(
                    rng.range_float(-spin, spin), rng.range_float(-spin, spin), rng.range_float(-spin, spin));
                piece_desc.mass = piece_mass;
                // The random factor spreads the endings: a lifetime of 4 gives 3.4 to 4 seconds,
                // so the pieces do not all vanish together.
                piece_desc.lifetime = std::max(fragment_lifetime, 0.05f) * rng.range_float(0.85f, 1.0f);
                piece_desc.color = color;

                // Taken before the spawn, because a full pool releases its oldest physics fragment
                // here and so makes room for the new one.
                Visual& v = take_visual();
                v.handle = physics.spawn_fragment(piece_desc);
                v.in_use = true;
                v.order = next_order_++;
                ++live_;
                auto* r = v.object->get_component<engine::Renderer>();
                r->color = color;
                // A reused renderer still carries the cut-off of its last fade and would start out
                // partly dissolved.
                r->dissolve = 0.0f;
                v.object->set_position(piece_desc.position);
                v.object->set_rotation(piece_desc.rotation);
                v.object->set_local_scale(piece);
                v.object->set_active(true);
            }
        }
    }
}

// Places the visual and derives its cut-off from the fragment's own lifetime. With lifetime 4 and
// fade 1, the fade starts at age 3 and age 3.5 gives 0.5. A fade longer than the lifetime starts
// below zero, so the piece is already partly cut at birth.
void MeshFragmenter::sync(Visual& v, const engine::FragmentState& s) {
    v.object->set_position(s.position);
    v.object->set_rotation(s.rotation);
    const float fade_start = s.lifetime - std::max(fade_time, 0.0f);
    float cut = 0.0f;
    if (s.age > fade_start) {
        // A fade time of zero would divide by zero here, so past the end the piece is simply cut
        // whole.
        cut = fade_time > 0.0f ? (s.age - fade_start) / fade_time : 1.0f;
    }
    v.object->get_component<engine::Renderer>()->dissolve = std::clamp(cut, 0.0f, 1.0f);
}

void MeshFragmenter::on_late_frame() {
    if (live_ == 0) {
        return;
    }
    auto& physics = engine().system<engine::PhysicsWorld>();
    engine::FragmentState s;
    for (Visual& v : visuals_) {
        if (!v.in_use) {
            continue;
        }
        // The visual's object is gone, so only the bookkeeping is corrected. take_visual() passes
        // over such entries.
        if (!v.object) {
            v.in_use = false;
            --live_;
            continue;
        }
        if (physics.fragment_state(v.handle, s)) {
            sync(v, s);
        } else {
            // Its lifetime ran out and physics took it back.
            v.in_use = false;
            --live_;
            v.object->set_active(false);
        }
    }
}

} // namespace platform
