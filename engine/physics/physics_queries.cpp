// Physics queries: ray casts, sphere overlaps and the capsule sweeps the mover is built on.
#include "engine/physics/physics_local.h"

#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Collects the slot of each tree leaf whose box the ray crosses. These are candidates only: the
// leaf's box is larger than the shape, so raycast_all still tests the shape itself.
struct RayPolicy : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    // Must be set before the ray test, since Process writes through it unchecked.
    std::vector<uint32_t>* out = nullptr;
    void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<uint32_t>(leaf->dataAsInt)); }
};

// Walks up the parents, so the object itself and all its descendants count as owned by `self`. A
// null `self` owns nothing, because the loop ends before comparing null.
bool owned_by(const SceneObject* obj, const SceneObject* self) {
    for (const SceneObject* o = obj; o; o = o->parent()) {
        if (o == self) {
            return true;
        }
    }
    return false;
}

// The nearest sweep hit that moves into a surface; grazing and separating contacts do not stop.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    // Unit length, so its dot product with a unit normal is the cosine between them.
    btVector3 direction{0, 0, 0};
    // Hits whose cosine is above this are ignored. Moving straight down, a floor's normal gives -1
    // and a wall's gives 0, so -0.1 would keep the floor and skip the wall.
    float min_dot = 0.0f;
    bool hit = false;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    const btCollisionObject* object = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A normal this short has no usable direction, and normalizing it would divide by almost
        // zero.
        if (n.length2() < 1e-12f) {
            return 1.0f;
        }
        n.normalize();
        // Returns without lowering m_closestHitFraction, so an ignored contact does not hide a
        // farther surface that does stop the sweep.
        if (n.dot(direction) > min_dot) {
            return 1.0f;
        }
        hit = true;
        normal = n;
        // Bullet gives this point in world space despite the field's name, so it is not rotated as
        // the normal is.
        point = r.m_hitPointLocal;
        object = r.m_hitCollisionObject;
        // Bullet offers only hits nearer than this, which is how one callback keeps the nearest
        // across several colliders.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

} // namespace

bool PhysicsInternals::layer_ok(const Body& b, uint32_t mask, QueryTriggers triggers) const {
    if (b.trigger && triggers == QueryTriggers::Ignore) {
        return false;
    }
    // All layers means every object, even one whose layer number is out of the 0..31 range.
    return mask == kAllLayers || (layer_bit(b.object->layer()) & mask) != 0;
}

// The result stays in the shared `scratch` until the next gather overwrites it, so a caller must
// finish reading before another query gathers.
void PhysicsInternals::gather(const btVector3& mn, const btVector3& mx, Trees which) {
    scratch.clear();
    query_aabb(mn, mx, which, [this](uint32_t slot) { scratch.push_back(slot); });
    // Moved in place since the last step (turned, say): use where it is now. Its pairs are still
    // tested at the next step.
    for (uint32_t slot : scratch) {
        // Runs after the tree walk has ended, because a resync may move the leaf within the tree.
        resync(slot);
    }
    // Tree order depends on how the tree was built; registration order makes results repeatable
    // and settles equal sweep fractions for the collider registered first.
    std::sort(scratch.begin(), scratch.end(),
              [this](uint32_t l, uint32_t r) { return bodies[l]->seq < bodies[r]->seq; });
}

// Moves the shape without rotation and reports the nearest solid hit, with `fraction` as the share
// of the way from `from` to `to`. With no hit, fraction stays 1 and body stays kNone.
SweepHit PhysicsInternals::sweep(const btConvexShape& shape, const Vec3& from, const Vec3& to,
                                 const SceneObject* self, float min_dot) {
    SweepHit result;
    const btVector3 a = to_bt(from);
    const btVector3 b = to_bt(to);
    const btVector3 delta = b - a;
    // Squared length: moves shorter than about 1e-7 count as no hit, as they give no reliable
    // direction to normalize.
    if (delta.length2() < 1e-14f) {
        return result;
    }
    const btTransform from_t(btQuaternion::getIdentity(), a);
    const btTransform to_t(btQuaternion::getIdentity(), b);
    btVector3 mn0, mx0, mn1, mx1;
    shape.getAabb(from_t, mn0, mx0);
    shape.getAabb(to_t, mn1, mx1);
    // The union of the start and end bounds covers the whole straight path. A sphere of radius 0.5
    // going from x = 0 to x = 2 gives -0.5..0.5 and 1.5..2.5, joined to -0.5..2.5.
    mn0.setMin(mn1);
    mx0.setMax(mx1);

    SweepCallback cb;
    cb.direction = delta.normalized();
    cb.min_dot = min_dot;
    gather(mn0, mx0, Trees::Solid);
    for (uint32_t slot : scratch) {
        const Body& body = *bodies[slot];
        if (body.trigger || owned_by(body.object, self)) {
            continue;
        }
        btCollisionWorld::objectQuerySingle(&shape, from_t, to_t, const_cast<btCollisionObject*>(&body.co),
                                            body.co.getCollisionShape(), body.co.getWorldTransform(), cb,
                                            0.0f);
    }
    if (cb.hit) {
        result.hit = true;
        result.fraction = cb.m_closestHitFraction;
        result.normal = from_bt(cb.normal);
        result.point = from_bt(cb.point);
        // The user index was set to the body's slot when the collider was registered.
        result.body = static_cast<uint32_t>(cb.object->getUserIndex());
    }
    return result;
}

size_t PhysicsWorld::raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                                 std::vector<RaycastHit>& hits, uint32_t layer_mask,
                                 QueryTriggers triggers) const {
    hits.clear();
    const float len = glm::length(direction);
    const bool finite =
        std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) && std::isfinite(len);
    // The negated comparisons also reject a NaN distance. An infinite distance passes and is
    // capped below.
    if (!finite || !(len > 1e-8f) || !(max_distance > 0.0f)) {
        return 0;
    }
    const Vec3 dir = direction / len;
    const float reach = std::min(max_distance, 1e6f);
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * reach);
    std::vector<uint32_t>& found = in_->ray_scratch;
    found.clear();
    RayPolicy policy;
    policy.out = &found;
    if (in_->solid_tree.m_root) {
        btDbvt::rayTest(in_->solid_tree.m_root, from, to, policy);
    }
    if (triggers == QueryTriggers::Include && in_->trigger_tree.m_root) {
        btDbvt::rayTest(in_->trigger_tree.m_root, from, to, policy);
    }
    for (uint32_t slot : found) {
        in_->resync(slot);
    }
    const btTransform from_t(btQuaternion::getIdentity(), from);
    const btTransform to_t(btQuaternion::getIdentity(), to);
    for (uint32_t slot : found) {
        const Body& b = *in_->bodies[slot];
        if (!in_->layer_ok(b, layer_mask, triggers)) {
            continue;
        }
        // A fresh callback for each collider, since a shared one would drop colliders behind the
        // nearest hit.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btCollisionWorld::rayTestSingle(from_t, to_t, const_cast<btCollisionObject*>(&b.co),
                                        b.co.getCollisionShape(), b.co.getWorldTransform(), cb);
        if (!cb.hasHit()) {
            continue;
        }
        RaycastHit h;
        h.collider = b.collider;
        h.point = from_bt(cb.m_hitPointWorld);
        h.normal = glm::normalize(from_bt(cb.m_hitNormalWorld));
        // The fraction is of the capped reach, not of the caller's direction length: 0.25 of a
        // reach of 40 is a distance of 10.
        h.distance = cb.m_closestHitFraction * reach;
        hits.push_back(h);
    }
    const PhysicsInternals& in = *in_;
    std::sort(hits.begin(), hits.end(), [&in](const RaycastHit& l, const RaycastHit& r) {
        if (l.distance != r.distance) {
            return l.distance < r.distance;
        }
        // Equal distances fall back to registration order. Each collider here came from a
        // registered body, so body_ is a valid slot.
        return in.bodies[static_cast<uint32_t>(l.collider->body_)]->seq <
               in.bodies[static_cast<uint32_t>(r.collider->body_)]->seq;
    });
    return hits.size();
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                           uint32_t layer_mask, QueryTriggers triggers) const {
    std::vector<RaycastHit>& hits = in_->ray_hits;
    if (raycast_all(origin, direction, max_distance, hits, layer_mask, triggers) == 0) {
        return false;
    }
    // The list is sorted by distance, so its front is the nearest. On a miss `hit` is left as the
    // caller passed it.
    hit = hits.front();
    return true;
}

// Fills `out` in registration order, the order gather leaves the candidates in.
size_t PhysicsWorld::overlap_sphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                    uint32_t layer_mask, QueryTriggers triggers) const {
    out.clear();
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        return 0;
    }
    PhysicsInternals& in = *in_;
    // query_object has pointed at this sphere since construction, so resizing and placing it is
    // all the setup a query needs.
    in.query_sphere.setUnscaledRadius(radius);
    in.query_object.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    const btVector3 r(radius, radius, radius);
    in.gather(to_bt(center) - r, to_bt(center) + r,
              triggers == QueryTriggers::Include ? PhysicsInternals::Trees::Both
                                                 : PhysicsInternals::Trees::Solid);
    // Nothing below touches the gathered list, so it is read in place.
    const std::vector<uint32_t>& found = in.scratch;
    struct Hit : btCollisionWorld::ContactResultCallback {
        bool overlap = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Negative distance means penetration, so surfaces that merely touch do not count. One
            // such point is enough, and later points cannot undo it.
            overlap = overlap || cp.getDistance() < 0.0f;
            return 0.0f;
        }
    };
    for (uint32_t slot : found) {
        Body& b = *in.bodies[slot];
        if (!in.layer_ok(b, layer_mask, triggers)) {
            continue;
        }
        Hit cb;
        // Meeting bounds are not yet an overlap: with radius 1 at the origin, a sphere of radius
        // 0.1 at (0.9, 0.9, 0.9) lies inside the query box, yet its centre is about 1.56 away,
        // beyond the 1.1 needed to touch.
        in.world.contactPairTest(&in.query_object, &b.co, cb);
        if (cb.overlap) {
            out.push_back(b.collider);
        }
    }
    return out.size();
}

} // namespace engine
