// Mesh data on the CPU: the generated shapes (box, cylinder, cone, sphere, capsule, plane) and small
// mesh files under assets/meshes/.
#pragma once

#include "engine/core/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gfx {

// Triangles with outward normals; cross(b - a, c - a) of every triangle points out of the surface.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    size_t vertex_count() const { return positions.size(); }
    size_t triangle_count() const { return indices.size() / 3; }
    // Axis-aligned bounds of the positions (zero when empty).
    Vec3 bounds_min() const;
    Vec3 bounds_max() const;
};

// Shapes sized as the editor's primitives: a unit box, a sphere of diameter 1, a cylinder and a
// capsule 2 tall and 1 wide, a cone 1 tall and 1 wide, a 10 x 10 plane facing up. All centred on the
// origin.
MeshData make_box();
MeshData make_plane(int cells = 10);
MeshData make_sphere(int rings = 16, int segments = 24);
MeshData make_cylinder(int segments = 24);
MeshData make_cone(int segments = 24);
MeshData make_capsule(int rings = 8, int segments = 24);

// Fills `out` with the generated shape of that name; false for a name that is not one of them. `detail`
// scales the round shapes' rings and segments (1 is full detail; lower quality levels draw fewer).
bool make_builtin_mesh(std::string_view name, MeshData& out, float detail = 1.0f);
// The generated shapes' names.
const std::vector<std::string>& builtin_mesh_names();

// A mesh name usable as a file name under assets/meshes/: letters, digits, '_' and '-' only, so a
// name from a scene file can never walk out of that folder.
bool is_safe_mesh_name(std::string_view name);

// Reads a mesh file: JSON with "positions" (x, y, z triples), optional "normals" and "uvs", and
// "indices". False with `error` naming the file and the field at fault.
bool load_mesh_file(const std::string& path, MeshData& out, std::string& error);

// Fills missing or zero normals with the area-weighted average of the adjacent face normals.
void compute_normals(MeshData& mesh);

} // namespace engine::gfx
