// Scene objects: transform hierarchy, activation, tags and component lists.
#include "engine/core/scene_object.h"

#include "engine/core/engine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

// Keeps a tree of scene objects whose world transforms are computed lazily. Local setters store
// their value and mark the subtree dirty; reading a world matrix rebuilds it from the nearest
// clean ancestor down. World-space setters convert into the parent's space and go through the
// local ones. Activation flows down the same tree, and an object is active only if it and its
// parents are. Engine and component callbacks can re-enter these methods, so state is stored
// before a callback and checked again after it.
SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::set_tag(std::string tag) {
    if (tag == tag_) {
        return;
    }
    // The old tag is kept for the engine call, which comes after the new one is in place.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (engine_ && in_scene_) {
        engine_->on_tag_changed(*this, old);
    }
}

// Changes only the object's own switch. Under an inactive parent the switch is remembered and
// takes effect when the parent becomes active.
void SceneObject::set_active(bool on) {
    if (active_self_ == on) {
        return;
    }
    active_self_ = on;
    refresh_active(parent_ ? parent_->active_in_scene_ : true);
}

void SceneObject::refresh_active(bool parent_active) {
    // An object waiting for removal counts as inactive, so switching it on cannot revive it.
    const bool now = in_scene_ && !removal_pending_ && active_self_ && parent_active;
    if (now == active_in_scene_) {
        return;
    }
    // Stored before the engine is told, so a callback that switches this object compares against
    // the new state.
    active_in_scene_ = now;
    if (engine_) {
        engine_->on_activation_changed(*this, now);
    }
    // A callback above may have switched this object again; its own call did the work then.
    if (active_in_scene_ != now) {
        return;
    }
    // By index, holding each child: a callback may add children (seen too) or re-parent them
    // (skipped), and copying the list would allocate at every switch.
    for (size_t i = 0; i < children_.size(); ++i) {
        std::shared_ptr<SceneObject> ch = children_[i];
        if (ch->parent_ == this) {
            ch->refresh_active(active_in_scene_);
        }
    }
}

// [SECTION] Transform

void SceneObject::mark_transform_dirty() {
    // The version and the watcher's notice come before the early return, so changes count even
    // while nobody reads the matrix.
    ++version_;
    if (watch_slot_ != kNotWatched && engine_) {
        engine_->transform_changed(*this);
    }
    if (world_dirty_) {
        // Children were marked when this first became dirty and nobody has read them since.
        return;
    }
    // Rule: below a dirty object everything is dirty. It holds because update_world() cleans the
    // parent before the child, and it lets the next mark stop here.
    world_dirty_ = true;
    for (auto& ch : children_) {
        ch->mark_transform_dirty();
    }
}

void SceneObject::set_local_position(const Vec3& p) {
    local_position_ = p;
    mark_transform_dirty();
}

void SceneObject::set_local_rotation(const Quat& q) {
    // Normalized so that rounding from repeated rotations cannot build up and distort the matrix.
    local_rotation_ = glm::normalize(q);
    mark_transform_dirty();
}

void SceneObject::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    mark_transform_dirty();
}

// Euler angles in the editor's order: roll about z first, then pitch about x, then yaw about y.
Vec3 SceneObject::local_euler() const {
    const glm::mat3 m = glm::mat3_cast(local_rotation_);
    // glm indexes column first; this lets the formulas below read as row, column.
    auto r = [&m](int row, int col) { return m[col][row]; };
    float x = std::asin(std::clamp(-r(1, 2), -1.0f, 1.0f));
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(r(1, 2)) < 0.9999f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // Near 90 degrees of pitch, yaw and roll turn about the same axis, so roll stays 0 and yaw
        // takes both: pitch 90, yaw 30, roll 10 reads as yaw 20.
        y = std::atan2(-r(2, 0), r(0, 0));
    }
    Vec3 deg = glm::degrees(Vec3(x, y, z));
    // Brings each angle into [0, 360): -30 becomes 330, while a rounding residue such as -0.00005
    // becomes 0 instead of nearly 360.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(deg[i]) < 1e-4f) {
            deg[i] = 0.0f;
        }
        if (deg[i] < 0.0f) {
            deg[i] += 360.0f;
        }
        if (deg[i] >= 359.9999f) {
            deg[i] = 0.0f;
        }
    }
    return deg;
}

void SceneObject::set_local_euler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1.0f, 0.0f, 0.0f));
    const Quat qy = glm::angleAxis(r.y, Vec3(0.0f, 1.0f, 0.0f));
    const Quat qz = glm::angleAxis(r.z, Vec3(0.0f, 0.0f, 1.0f));
    set_local_rotation(qy * qx * qz);
}

void SceneObject::update_world() const {
    if (!world_dirty_) {
        return;
    }
    Mat4 local = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                 glm::scale(Mat4(1.0f), local_scale_);
    // Scale applies first, then rotation, then translation. The parent's call settles its own
    // ancestors first, while siblings stay dirty until they are read.
    world_ = parent_ ? parent_->world_matrix() * local : local;
    world_dirty_ = false;
}

const Mat4& SceneObject::world_matrix() const {
    update_world();
    return world_;
}

uint64_t SceneObject::transform_version() const {
    // Reading the version also settles the world matrix, so the next change propagates again.
    update_world();
    return version_;
}

Vec3 SceneObject::position() const {
    return Vec3(world_matrix()[3]);
}

Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies scales axis by axis and ignores rotations between levels, so under a rotated,
// unevenly scaled parent it is only an approximation.
Vec3 SceneObject::lossy_scale() const {
    return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void SceneObject::set_position(const Vec3& p) {
    if (!parent_) {
        set_local_position(p);
        return;
    }
    // The w of 1 makes the parent's translation count, as it must for a point.
    set_local_position(Vec3(glm::inverse(parent_->world_matrix()) * Vec4(p, 1.0f)));
}

void SceneObject::set_rotation(const Quat& q) {
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 SceneObject::forward() const {
    return rotation() * Vec3(0.0f, 0.0f, 1.0f);
}
Vec3 SceneObject::right() const {
    return rotation() * Vec3(1.0f, 0.0f, 0.0f);
}
Vec3 SceneObject::up() const {
    return rotation() * Vec3(0.0f, 1.0f, 0.0f);
}

void SceneObject::translate(const Vec3& world_delta) {
    set_position(position() + world_delta);
}

void SceneObject::rotate_yaw(float degrees) {
    // The yaw is multiplied on the left, so it turns about the world's y axis even when the object
    // is tilted.
    set_rotation(glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f)) * rotation());
}

void SceneObject::look_at(const Vec3& target) {
    Vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) {
        return;
    }
    dir = glm::normalize(dir);
    Vec3 up(0.0f, 1.0f, 0.0f);
    // Within about 2.6 degrees of vertical, the direction and y are nearly parallel and give no
    // usable sideways axis, so z stands in.
    if (std::abs(glm::dot(dir, up)) > 0.999f) {
        up = Vec3(0.0f, 0.0f, 1.0f);
    }
    // Forward is +z, matching forward().
    set_rotation(glm::quatLookAtLH(dir, up));
}

// [SECTION] Hierarchy

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
    if (parent == parent_ || parent == this) {
        return;
    }
    for (SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            return; // would make a cycle
        }
    }
    // World values are read while the old parent is still linked; keep_world restores them
    // afterwards.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossy_scale();
    // Holds the object while it is in no list, since erasing it could drop the last owner.
    std::shared_ptr<SceneObject> self = std::static_pointer_cast<SceneObject>(shared_from_this());
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    } else if (engine_) {
        auto& roots = in_scene_ ? engine_->roots_ : engine_->built_roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), self), roots.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(self);
    } else if (engine_ && (in_scene_ || engine_->building_)) {
        (in_scene_ ? engine_->roots_ : engine_->built_roots_).push_back(self);
    }
    // Cleared so that the mark below passes its early return and reaches the children, whose world
    // matrices depend on the new parent.
    world_dirty_ = false;
    mark_transform_dirty();
    if (keep_world) {
        set_position(wp);
        set_rotation(wr);
        const Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1.0f);
        // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. On an
        // axis where the parent is 0, the world value is used as it is.
        set_local_scale(Vec3(ps.x != 0.0f ? ws.x / ps.x : ws.x, ps.y != 0.0f ? ws.y / ps.y : ws.y,
                             ps.z != 0.0f ? ws.z / ps.z : ws.z));
    }
    // Comes last because it can run callbacks, which then see the finished links and transform.
    refresh_active(parent_ ? parent_->active_in_scene_ : true);
}

// Walks one name per level: "Arm/Hand" finds "Arm", then "Hand" below it. An empty path returns
// this object. The first child of a given name wins without backtracking, and inactive children
// are found too.
SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& ch : cur->children_) {
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

// A root reports 0 whatever its place among the roots.
int SceneObject::sibling_index() const {
    if (!parent_) {
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i) {
        if (parent_->children_[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SceneObject::set_as_last_sibling() {
    auto to_end = [this](auto& list) {
        auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
        if (it == list.end() || it + 1 == list.end()) {
            return;
        }
        std::shared_ptr<SceneObject> self = *it;
        list.erase(it);
        list.push_back(std::move(self));
    };
    if (parent_) {
        to_end(parent_->children_);
    } else if (engine_ && in_scene_) {
        to_end(engine_->roots_);
    }
}

// [SECTION] Components

Component* SceneObject::add_component(const ComponentType& type) {
    std::shared_ptr<Component> c = type.create();
    Component* raw = c.get();
    // Attached before on_created(), so the callback can already reach its object and engine.
    attach_component(std::move(c));
    if (active_in_scene_ && engine_) {
        raw->created_ = true;
        raw->on_created();
        // on_created() may have disabled or removed the component or switched the object off, so
        // all three are checked again.
        if (raw->enabled_ && active_in_scene_ && !raw->removed_) {
            engine_->activate_component(*raw);
        }
    }
    return raw;
}

void SceneObject::attach_component(std::shared_ptr<Component> c) {
    c->object_ = this;
    c->engine_ = engine_;
    components_.push_back(std::move(c));
}

bool SceneObject::send_message(std::string_view method, const Arg& arg) {
    bool found = false;
    // Iterates over a copy: a handler may add or remove components without upsetting the loop, and
    // each one stays alive until its turn is over.
    auto comps = components_;
    for (auto& c : comps) {
        if (c->type().methods.find(method)) {
            found = true;
            c->call_method(method, arg);
        }
    }
    if (!found) {
        log_error("message: no component on " + path() + " takes '" + std::string(method) + "'");
    }
    return found;
}

void set_active(const Ref<SceneObject>& ref, bool on) {
    // An empty Ref, or one whose object was removed, is silently ignored.
    if (SceneObject* obj = ref.get()) {
        obj->set_active(on);
    }
}

} // namespace engine
