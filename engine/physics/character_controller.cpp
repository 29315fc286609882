// CharacterController: capsule sweeps against solid colliders with step-up, sliding and landing.
#include "engine/physics/character_controller.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_local.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
// A sweep contact only stops the capsule when it moves into the surface at least this much.
constexpr float kMinApproach = -1e-4f;

bool owned_by(const SceneObject* obj, const SceneObject* self) {
    for (const SceneObject* o = obj; o; o = o->parent()) {
        if (o == self) {
            return true;
        }
    }
    return false;
}

// The deepest penetration of the capsule into anything, as the push that would end it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    float deepest = 0.0f;
    btVector3 push{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d < deepest) {
            deepest = d;
            // The normal points from the second object towards the first.
            const btVector3 n = a->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            push = n * -d;
        }
        return 0.0f;
    }
};

} // namespace

void CharacterController::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void CharacterController::set_height(float h) {
    height_ = h;
    shape_changed();
}

void CharacterController::visit(FieldVisitor& v) {
    v.field("center", center_);
    v.field("radius", radius_);
    v.field("height", height_);
    v.field("slopeLimit", slope_limit_);
    v.field("stepOffset", step_offset_);
    v.field("skinWidth", skin_width_);
}

MoveFlags CharacterController::move(const Vec3& delta) {
    SceneObject* obj = object();
    if (!obj || !obj->engine() || !is_active_and_enabled()) {
        return flags_;
    }
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) {
        log_warning("physics: " + describe() + " was asked to move by a non-finite distance; it stays");
        return flags_;
    }
    PhysicsInternals& in = *engine().system<PhysicsWorld>().in_;

    const Vec3 s = glm::abs(obj->lossy_scale());
    const float r = std::max(std::abs(radius_) * std::max(s.x, s.z), 1e-3f);
    const float total = std::abs(height_) * s.y;
    btCapsuleShape capsule(r, std::max(total - 2.0f * r, 0.0f));
    const float skin = skin_width_;
    const float cos_slope = std::cos(glm::radians(std::clamp(slope_limit_, 0.0f, 90.0f)));
    const bool was_grounded = flags_.below;

    const Vec3 start = obj->position();
    const Vec3 offset = Vec3(obj->world_matrix() * Vec4(center_, 1.0f)) - start;
    Vec3 p = start + offset;

    // Out of anything that was spawned or moved into the capsule since the last move.
    for (int i = 0; i < kDepenetrationIterations; ++i) {
        btCollisionObject probe;
        probe.setCollisionShape(&capsule);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(p)));
        btVector3 mn, mx;
        capsule.getAabb(probe.getWorldTransform(), mn, mx);
        in.gather(mn, mx, PhysicsInternals::Trees::Solid);
        PenetrationCallback cb;
        cb.self = &probe;
        for (uint32_t slot : in.scratch) {
            Body& b = *in.bodies[slot];
            if (b.trigger || owned_by(b.object, obj)) {
                continue;
            }
            in.world.contactPairTest(&probe, &b.co, cb);
        }
        if (cb.deepest > -1e-4f) {
            break;
        }
        p += from_bt(cb.push) + from_bt(cb.push.normalized()) * (skin * 0.5f);
    }

    const Vec3 horizontal(delta.x, 0.0f, delta.z);
    const bool moving_sideways = glm::length(horizontal) > 1e-6f;
    const Vec3 wanted = moving_sideways ? glm::normalize(horizontal) : Vec3(0.0f);

    // A walkable-looking normal may be the rounded contact with the top edge of a tall ledge; a
    // short level ray just under the contact tells a real slope from a wall with an edge.
    auto surface_is_slope = [&](const SweepHit& h, const Vec3& dir) {
        const Body* b = in.has_body(h.body) ? in.bodies[h.body].get() : nullptr;
        if (!b) {
            return true;
        }
        const Vec3 flat = glm::length(Vec3(dir.x, 0.0f, dir.z)) > 1e-6f
                              ? glm::normalize(Vec3(dir.x, 0.0f, dir.z))
                              : Vec3(-h.normal.x, 0.0f, -h.normal.z);
        const btVector3 from = to_bt(h.point - flat * 0.1f - Vec3(0.0f, 0.01f, 0.0f));
        const btVector3 to = from + to_bt(flat * 0.2f);
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(&b->co), b->co.getCollisionShape(),
                                        b->co.getWorldTransform(), ray);
        return !ray.hasHit() || ray.m_hitNormalWorld.normalized().y() >= cos_slope;
    };

    // One try at the whole move with a given step height; `ground` gets the normal landed on.
    auto attempt = [&](Vec3 p, float step, MoveFlags& flags, float& ground) {
        // Up: the step height first, then any upward part of the move.
        float climbed = 0.0f;
        const float up = step + std::max(delta.y, 0.0f);
        if (up > 0.0f) {
            const SweepHit h = in.sweep(capsule, p, p + Vec3(0.0f, up, 0.0f), obj, kMinApproach);
            climbed = h.hit ? std::max(up * h.fraction - skin, 0.0f) : up;
            flags.above = h.hit;
            p.y += climbed;
        }
        // Across, sliding along what is in the way.
        Vec3 remaining = horizontal;
        for (int i = 0; i < kSlideIterations && glm::length(remaining) > 1e-6f; ++i) {
            const float len = glm::length(remaining);
            const Vec3 dir = remaining / len;
            const SweepHit h = in.sweep(capsule, p, p + remaining, obj, kMinApproach);
            if (!h.hit) {
                p += remaining;
                break;
            }
            const float travel = std::max(len * h.fraction - skin, 0.0f);
            p += dir * travel;
            Vec3 n = h.normal;
            if (n.y < cos_slope || !surface_is_slope(h, dir)) {
                // A wall: slide along it without climbing it.
                flags.sides = true;
                n.y = 0.0f;
                if (glm::length(n) < 1e-4f) {
                    break;
                }
                n = glm::normalize(n);
            }
            remaining = dir * (len - travel);
            remaining -= n * glm::dot(remaining, n);
            if (glm::dot(remaining, wanted) <= 1e-6f) {
                break;
            }
        }
        // Down: back down the step, then any downward part of the move; a little further when not
        // rising, to find ground the capsule rests on.
        const float down = std::min(climbed, step) + std::max(-delta.y, 0.0f);
        const float reach = down + (delta.y <= 0.0f ? 2.0f * skin : 0.0f);
        ground = -1.0f;
        if (reach > 0.0f) {
            const SweepHit h = in.sweep(capsule, p, p - Vec3(0.0f, reach, 0.0f), obj, kMinApproach);
            if (h.hit) {
                p.y -= std::max(reach * h.fraction - skin, 0.0f);
                ground = h.normal.y;
                // Resting on anything below counts as ground, steep or not; steep ground only
                // stops the capsule from walking up it.
                if (h.normal.y > 0.1f) {
                    flags.below = true;
                } else {
                    flags.sides = true;
                }
            } else {
                p.y -= down;
            }
        }
        return p;
    };

    const float step = (was_grounded && moving_sideways) ? std::min(step_offset_, total * 0.5f) : 0.0f;
    MoveFlags flags;
    float ground = -1.0f;
    const Vec3 start_center = p;
    p = attempt(start_center, step, flags, ground);
    if (step > 0.0f && ground > -1.0f && ground < cos_slope && p.y > start_center.y + 1e-3f) {
        // The step carried it up onto ground too steep to walk: take the move again without it.
        flags = MoveFlags{};
        p = attempt(start_center, 0.0f, flags, ground);
    }

    const Vec3 end = p - offset;
    obj->set_position(end);
    const float dt = engine().time().delta;
    velocity_ = dt > 0.0f ? (end - start) / dt : Vec3(0.0f);
    flags_ = flags;
    return flags;
}

} // namespace engine
