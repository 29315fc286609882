// Mesh names to small ids with their bounding spheres; generated shapes are made, and file meshes
// read from the mesh folder, on first use.
#pragma once

#include "engine/gfx/mesh.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine::gfx {

class MeshLibrary {
public:
    // `mesh_dir` holds <name>.json mesh files; empty means generated shapes only.
    explicit MeshLibrary(std::string mesh_dir = {});

    // The id of the mesh of that name, made or loaded on first use. -1 when there is no such mesh;
    // the first failure for a name is logged with the reason.
    int find_or_load(const std::string& name);
    // Adds or replaces a mesh under that name; returns its id.
    int add(const std::string& name, MeshData data);
    // Remakes the generated shapes at another detail (see make_builtin_mesh), keeping their ids; meshes
    // added or read from files stay as they are.
    void set_detail(float detail);
    float detail() const { return detail_; }

    size_t size() const { return entries_.size(); }
    const MeshData& data(int id) const { return entries_[static_cast<size_t>(id)].data; }
    const std::string& name(int id) const { return entries_[static_cast<size_t>(id)].name; }
    // Bounding sphere in mesh space.
    Vec3 bounds_centre(int id) const { return entries_[static_cast<size_t>(id)].centre; }
    float bounds_radius(int id) const { return entries_[static_cast<size_t>(id)].radius; }
    // Bumped whenever the mesh data under an id changes, so GPU copies know to refresh.
    uint32_t revision(int id) const { return entries_[static_cast<size_t>(id)].revision; }

private:
    struct Entry {
        std::string name;
        MeshData data;
        Vec3 centre{0.0f};
        float radius = 0.0f;
        uint32_t revision = 1;
        bool generated = false;
    };

    std::string dir_;
    float detail_ = 1.0f;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, int> by_name_;
    std::unordered_set<std::string> failed_;
};

} // namespace engine::gfx
