// The mesh library: names to ids, made or loaded lazily, failures logged once per name.
#include "engine/gfx/mesh_library.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine::gfx {

// Maps names to ids, which are positions in entries_; no entry is removed here, so an id lasts as
// long as the library. find_or_load tries known names, past failures, generated shapes and then
// files, and stores what it gets through add. set_detail rebuilds just the entries still marked
// generated. Growing entries_ can move them, so a reference from data() or name() must not be held
// across an add or a load.
MeshLibrary::MeshLibrary(std::string mesh_dir) : dir_(std::move(mesh_dir)) {}

int MeshLibrary::add(const std::string& name, MeshData data) {
    Vec3 lo = data.bounds_min();
    Vec3 hi = data.bounds_max();
    // The box's centre with the farthest vertex as radius: the unit box gets sqrt(0.75), about
    // 0.866.
    Vec3 centre = (lo + hi) * 0.5f;
    float radius = 0.0f;
    for (const Vec3& p : data.positions) {
        radius = std::max(radius, glm::length(p - centre));
    }
    failed_.erase(name);
    auto it = by_name_.find(name);
    if (it != by_name_.end()) {
        Entry& e = entries_[static_cast<size_t>(it->second)];
        // A replacement under a shape's name must survive set_detail.
        e.generated = false;
        e.data = std::move(data);
        e.centre = centre;
        e.radius = radius;
        ++e.revision;
        return it->second;
    }
    int id = static_cast<int>(entries_.size());
    entries_.push_back({name, std::move(data), centre, radius, 1});
    by_name_.emplace(name, id);
    return id;
}

void MeshLibrary::set_detail(float detail) {
    if (detail == detail_) {
        return;
    }
    detail_ = detail;
    for (size_t id = 0; id < entries_.size(); ++id) {
        Entry& e = entries_[id];
        MeshData data;
        if (e.generated && make_builtin_mesh(e.name, data, detail_)) {
            // Same shape, other tessellation: the bounds stay the unit shape's.
            e.data = std::move(data);
            ++e.revision;
        }
    }
}

int MeshLibrary::find_or_load(const std::string& name) {
    auto it = by_name_.find(name);
    if (it != by_name_.end()) {
        return it->second;
    }
    if (failed_.count(name)) {
        return -1;
    }
    MeshData data;
    if (make_builtin_mesh(name, data, detail_)) {
        int id = add(name, std::move(data));
        // Set after add, which leaves the flag false.
        entries_[static_cast<size_t>(id)].generated = true;
        return id;
    }
    std::string reason;
    // Tested before the name becomes part of a path.
    if (!is_safe_mesh_name(name)) {
        reason = "not a mesh name (letters, digits, '_' and '-' only)";
    } else if (dir_.empty()) {
        reason = "not a generated shape, and no mesh folder is set";
    } else {
        std::string path = asset_path(dir_, name + ".json");
        if (!asset_exists(path)) {
            reason = "not a generated shape, and " + path + " does not exist";
        } else if (load_mesh_file(path, data, reason)) {
            return add(name, std::move(data));
        }
    }
    // Later lookups return -1 without touching the disk, even if the file appears meanwhile.
    failed_.insert(name);
    log_error("gfx: mesh '" + name + "': " + reason);
    return -1;
}

} // namespace engine::gfx
