// SceneObject: name, tag, layer, active flag, transform hierarchy and an ordered list of components.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Exact, case-sensitive; "Untagged" by default.
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    // The object's own switch.
    bool active_self() const { return active_self_; }
    // Active and all parents active, and part of the running scene (templates never are).
    bool active_in_scene() const { return active_in_scene_; }
    // Switches the object; created and enabled calls of what this activates run before it returns.
    void set_active(bool on);

    // Kept across scene loads.
    bool survives_scene_change() const { return survives_; }
    void set_survives_scene_change(bool on) { survives_ = on; }

    // Part of the engine's running scene (false for templates and objects still being built).
    bool in_scene() const { return in_scene_; }
    Engine* engine() const { return engine_; }

    // [Transform] local values
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& q);
    void set_local_scale(const Vec3& s);
    // Local rotation as Euler angles in degrees (x pitch, y yaw, z roll), the editor's form.
    Vec3 local_euler() const;
    void set_local_euler(const Vec3& degrees);

    // [Transform] world values, derived from the parents
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    const Mat4& world_matrix() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void translate(const Vec3& world_delta);
    // Rotates about the world up axis by degrees.
    void rotate_yaw(float degrees);
    void look_at(const Vec3& world_target);
    // Bumped on every change of this object's or a parent's transform (physics syncs on it).
    uint64_t transform_version() const;
    // The object's entry in the engine's transform watcher (physics: its first collider), or
    // kNotWatched; while set, every transform change is reported to the watcher.
    static constexpr uint32_t kNotWatched = UINT32_MAX;
    uint32_t watch_slot() const { return watch_slot_; }
    void set_watch_slot(uint32_t slot) { watch_slot_ = slot; }

    // [Hierarchy]
    SceneObject* parent() const { return parent_; }
    // Re-parents; keeps the world position and rotation when `keep_world` is true.
    void set_parent(SceneObject* parent, bool keep_world = true);
    size_t child_count() const { return children_.size(); }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // The direct child with that name, or a path "A/B/C" below this object.
    SceneObject* find_child(std::string_view path) const;
    // "Root/Canvas/PausePanel"
    std::string path() const;
    int sibling_index() const;
    // Moves this object to the end of its parent's children (drawn and hit above its siblings).
    void set_as_last_sibling();

    // [Components]
    template <class T> T* add_component();
    Component* add_component(const ComponentType& type);
    template <class T> T* get_component() const;
    template <class T> T* get_component_in_children(bool include_inactive = false) const;
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    // The same, handing each to `f` in that order without building a list.
    template <class T, class F> void each_component_in_children(F&& f, bool include_inactive = false) const;
    size_t component_count() const { return components_.size(); }
    Component* component(size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

    // Calls the named method on every component that has it; logs when none does.
    bool send_message(std::string_view method, const Arg& arg = {});

private:
    friend class Engine;
    void attach_component(std::shared_ptr<Component> c);
    void mark_transform_dirty();
    void update_world() const;
    void refresh_active(bool parent_active);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_scene_ = false;
    bool survives_ = false;
    bool in_scene_ = false;
    bool removal_pending_ = false;
    Engine* engine_ = nullptr;
    int tag_slot_ = -1;
    uint32_t watch_slot_ = kNotWatched;
    // Some children were removed and wait for the engine to drop them from children_.
    bool children_holes_ = false;

    Vec3 local_position_{0.0f};
    Quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 local_scale_{1.0f};
    mutable Mat4 world_{1.0f};
    mutable bool world_dirty_ = true;
    mutable uint64_t version_ = 1;

    SceneObject* parent_ = nullptr;
    PooledVector<std::shared_ptr<SceneObject>> children_;
    PooledVector<std::shared_ptr<Component>> components_;
};

// Switches the referenced object on or off; an empty or removed reference is skipped.
void set_active(const Ref<SceneObject>& ref, bool on);

template <class T> T* SceneObject::add_component() {
    return static_cast<T*>(add_component(T::static_type()));
}

template <class T> T* SceneObject::get_component() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T> T* SceneObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_scene_ && in_scene_) {
        return nullptr;
    }
    if (T* t = get_component<T>()) {
        return t;
    }
    for (const auto& ch : children_) {
        if (T* t = ch->get_component_in_children<T>(include_inactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T, class F> void SceneObject::each_component_in_children(F&& f, bool include_inactive) const {
    if (!include_inactive && !active_in_scene_ && in_scene_) {
        return;
    }
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            f(t);
        }
    }
    for (const auto& ch : children_) {
        ch->each_component_in_children<T>(f, include_inactive);
    }
}

template <class T> std::vector<T*> SceneObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    each_component_in_children<T>([&out](T* t) { out.push_back(t); }, include_inactive);
    return out;
}

template <class T> T* Component::get_component() const {
    return object_ ? object_->get_component<T>() : nullptr;
}

} // namespace engine
