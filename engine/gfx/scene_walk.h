// Walks the running scene's active objects, depth first, skipping inactive branches whole.
#pragma once

#include "engine/core/engine.h"

namespace engine::gfx {

template <class F> void walk_active(SceneObject& obj, F& fn) {
    if (!obj.active_in_scene()) {
        return;
    }
    fn(obj);
    for (size_t i = 0; i < obj.child_count(); ++i) {
        walk_active(*obj.child(i), fn);
    }
}

// Calls fn(SceneObject&) for every object active in the scene.
template <class F> void for_each_active_object(Engine& engine, F fn) {
    for (const auto& root : engine.roots()) {
        walk_active(*root, fn);
    }
}

} // namespace engine::gfx
