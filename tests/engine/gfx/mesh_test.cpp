// Generated shapes: sizes, outward winding, closed surfaces; mesh files and the mesh library.
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_library.h"

#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <tuple>

namespace {

using engine::Vec3;
using engine::gfx::MeshData;

// Checks generated shapes against their analytic size, area and volume, then the reading of mesh
// files and the library that hands out meshes by name. One table of shapes drives the
// parameterized tests: each test gets a freshly generated mesh from the fixture and inspects its
// raw positions, normals and indices. File tests write JSON into a temporary folder of their own,
// which the loader or a library then reads. Library tests follow ids and revisions while meshes
// are added, replaced or remade at another detail.
constexpr float kPi = std::numbers::pi_v<float>;

struct ShapeCase {
    const char* name;
    Vec3 size;    // expected bounding box extent
    float area;   // analytic surface area
    float volume; // analytic volume (0 for the open plane)
    // Decides whether the volume is checked, since a surface with an open border encloses none.
    bool closed;
};

// Lets the test framework print a failing case by its shape name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ShapeCase& c) {
    return os << c.name;
}

// Curved shapes have radius 0.5. The capsule, for instance, is 2 high, so its straight part is 1
// high: its side area pi plus a full sphere's pi gives 2 pi. The cone's slant is sqrt(1 + 0.25).
// The plane must stay last, because the closed-surface suite takes the first five entries.
const ShapeCase kShapes[] = {
    {"box", {1, 1, 1}, 6.0f, 1.0f, true},
    {"sphere", {1, 1, 1}, kPi, kPi / 6.0f, true},
    {"cylinder", {1, 2, 1}, 2.0f * kPi + 0.5f * kPi, 0.5f * kPi, true},
    {"cone", {1, 1, 1}, kPi * 0.5f * (0.5f + std::sqrt(1.25f)), kPi * 0.25f / 3.0f, true},
    {"capsule", {1, 2, 1}, 2.0f * kPi, 0.25f * kPi + kPi / 6.0f, true},
    {"plane", {10, 0, 10}, 100.0f, 0.0f, false},
};

class BuiltinShape : public ::testing::TestWithParam<ShapeCase> {
protected:
    // A fatal failure here keeps the test body from running on an empty mesh.
    void SetUp() override { ASSERT_TRUE(engine::gfx::make_builtin_mesh(GetParam().name, mesh)); }
    MeshData mesh;
};

// The difference of the bounds gives the extent and their sum is zero only when the shape is
// centred on the origin, so both are checked on each axis.
TEST_P(BuiltinShape, IsCentredWithTheEditorsSize) {
    Vec3 lo = mesh.bounds_min();
    Vec3 hi = mesh.bounds_max();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(hi[a] - lo[a], GetParam().size[a], 1e-4f) << "axis " << a;
        EXPECT_NEAR(hi[a] + lo[a], 0.0f, 1e-4f) << "axis " << a;
    }
}

// Normals and UVs must run parallel to the positions, because one index selects all three. The UV
// range allows a small rounding error at both ends.
TEST_P(BuiltinShape, HasValidIndicesUnitNormalsAndUvs) {
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
    for (uint32_t i : mesh.indices) {
        ASSERT_LT(i, mesh.positions.size());
    }
    for (const Vec3& n : mesh.normals) {
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
    for (const auto& uv : mesh.uvs) {
        ASSERT_TRUE(uv.x >= -1e-5f && uv.x <= 1.0f + 1e-5f && uv.y >= -1e-5f && uv.y <= 1.0f + 1e-5f);
    }
}

TEST_P(BuiltinShape, TrianglesFaceOutwardAndAgreeWithTheirNormals) {
    int degenerate = 0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vec3& a = mesh.positions[mesh.indices[t]];
        const Vec3& b = mesh.positions[mesh.indices[t + 1]];
        const Vec3& c = mesh.positions[mesh.indices[t + 2]];
        // The cross product follows the winding order, so its direction tells which side the
        // triangle faces.
        Vec3 face = glm::cross(b - a, c - a);
        // A triangle without area has no direction to compare, so it is counted and skipped here;
        // the count must still be zero at the end.
        if (glm::length(face) < 1e-7f) {
            ++degenerate;
            continue;
        }
        // The three vertex normals are summed because on a smooth surface each one leans away from
        // the flat face, while their sum points to the same side as it does.
        Vec3 n = mesh.normals[mesh.indices[t]] + mesh.normals[mesh.indices[t + 1]] +
                 mesh.normals[mesh.indices[t + 2]];
        ASSERT_GT(glm::dot(face, n), 0.0f) << "triangle " << t / 3 << " winds against its normals";
    }
    EXPECT_EQ(degenerate, 0);
}

// Flat triangles only approximate round shapes and fall a little short of them, hence the 3
// percent tolerance on both figures.
TEST_P(BuiltinShape, SurfaceAreaAndVolumeMatchTheShape) {
    float area = 0.0f;
    float volume = 0.0f;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vec3& a = mesh.positions[mesh.indices[t]];
        const Vec3& b = mesh.positions[mesh.indices[t + 1]];
        const Vec3& c = mesh.positions[mesh.indices[t + 2]];
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
        // Signed: positive only when the whole surface winds outward.
        volume += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    EXPECT_NEAR(area, GetParam().area, GetParam().area * 0.03f);
    if (GetParam().closed) {
        EXPECT_NEAR(volume, GetParam().volume, GetParam().volume * 0.03f);
    }
}

using ClosedShape = BuiltinShape;

TEST_P(ClosedShape, HasNoOpenEdges) {
    // Weld by position (hard edges duplicate vertices), then every edge must have exactly two
    // triangles, running in opposite directions.
    std::map<std::tuple<long, long, long>, int> weld;
    // Rounds to steps of 0.0001, so copies of a corner that differ only by float error get the
    // same key.
    auto key = [](const Vec3& p) {
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    std::vector<int> id(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        // Inserts the position with the next free number, or returns the existing entry if the
        // position is already known. Duplicate vertices therefore end up with one shared id.
        id[i] = weld.emplace(key(mesh.positions[i]), static_cast<int>(weld.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            int a = id[mesh.indices[t + e]];
            // The remainder wraps the third edge back to the first corner, giving the edges 0-1,
            // 1-2 and 2-0.
            int b = id[mesh.indices[t + (e + 1) % 3]];
            // The pair is ordered, so the same edge walked the other way by a neighbouring
            // triangle has its own entry.
            ++edges[{a, b}];
        }
    }
    // A count of 2 would mean that two neighbours wind differently or that surfaces overlap, and a
    // missing reverse entry means that no triangle lies on the other side.
    for (const auto& [e, n] : edges) {
        ASSERT_EQ(n, 1) << "edge used twice in one direction";
        auto back = edges.find({e.second, e.first});
        ASSERT_TRUE(back != edges.end()) << "open edge";
    }
}

// Every shape, the plane included, runs through the general tests, with the shape name as the
// suffix of each test name.
INSTANTIATE_TEST_SUITE_P(Shapes, BuiltinShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });
// The plane is open by design.
INSTANTIATE_TEST_SUITE_P(Solids, ClosedShape, ::testing::ValuesIn(kShapes, kShapes + 5),
                         [](const auto& info) { return std::string(info.param.name); });

// Matching is case sensitive, so "Box" is refused just like a shape that does not exist. Every
// listed name has to be one the generator accepts, which keeps the list and the generator in step.
TEST(BuiltinMesh, UnknownNameIsRefusedAndNamesListEveryShape) {
    MeshData m;
    EXPECT_FALSE(engine::gfx::make_builtin_mesh("torus", m));
    EXPECT_FALSE(engine::gfx::make_builtin_mesh("Box", m));
    for (const auto& n : engine::gfx::builtin_mesh_names()) {
        EXPECT_TRUE(engine::gfx::make_builtin_mesh(n, m)) << n;
    }
}

// Letters, digits, underscore and hyphen pass. Dots and both kinds of slash do not, so a name can
// neither climb out of the folder nor bring its own extension.
TEST(MeshName, OnlyPlainNamesCanReachTheMeshFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"tree", true},    {"tree_2", true},      {"Rock-Big", true},
        {"", false},       {"../secrets", false}, {"a/b", false},
        {"a\\b", false},   {".hidden", false},    {"name with space", false},
        {"x.json", false},
    };
    for (const auto& [name, ok] : cases) {
        EXPECT_EQ(engine::gfx::is_safe_mesh_name(name), ok) << "'" << name << "'";
    }
    // These characters are all allowed, so it is the length of 65 that gets the name refused.
    EXPECT_FALSE(engine::gfx::is_safe_mesh_name(std::string(65, 'a')));
}

class MeshFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture do not overwrite
        // each other's files or delete them on teardown.
        dir = std::filesystem::temp_directory_path() /
              ("bb_mesh_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned.
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(MeshFiles, ReadsATriangleAndComputesMissingNormals) {
    std::string path = write("tri.json", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,2]})");
    MeshData m;
    std::string error;
    ASSERT_TRUE(engine::gfx::load_mesh_file(path, m, error)) << error;
    ASSERT_EQ(m.vertex_count(), 3u);
    // cross((0,0,1), (1,0,0)) points up.
    for (const Vec3& n : m.normals) {
        EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    }
}

// An error has to contain both the path and the field at fault. The cases cover text that is not
// JSON, a missing field, wrong element types, lengths that do not fit, and indices that are
// negative or past the last vertex.
TEST_F(MeshFiles, BadFilesNameTheFileAndTheField) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json at all", "not a JSON object"},
        {R"({"indices": [0,1,2]})", "positions: missing"},
        {R"({"positions": [0,0,0, 1], "indices": []})", "positions: expected a multiple of 3"},
        {R"({"positions": [0,0,"x"], "indices": []})", "positions: expected an array of numbers"},
        {R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,3]})", "indices: expected numbers below 3"},
        {R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1]})", "indices: expected an array of whole"},
        {R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,-2]})", "indices: expected numbers below"},
        {R"({"positions": [0,0,0, 0,0,1, 1,0,0], "normals": [0,1,0], "indices": [0,1,2]})",
         "normals: expected one per position"},
        {R"({"positions": [0,0,0, 0,0,1, 1,0,0], "uvs": [0,0, 1,1], "indices": [0,1,2]})",
         "uvs: expected one per position"},
    };
    for (const auto& [text, expected] : cases) {
        std::string path = write("bad.json", text);
        MeshData m;
        // Puts one vertex into the mesh beforehand; it must still be the only one after the failed
        // load, which shows that the loader leaves its output untouched on failure.
        m.positions.push_back(Vec3(7.0f));
        std::string error;
        EXPECT_FALSE(engine::gfx::load_mesh_file(path, m, error)) << text;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // Nothing half-loaded.
        EXPECT_EQ(m.positions.size(), 1u);
    }
    MeshData m;
    std::string error;
    EXPECT_FALSE(engine::gfx::load_mesh_file((dir / "missing.json").string(), m, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// The library tries generated shapes as well as files in its folder, and returns -1 for a name it
// cannot provide.
TEST_F(MeshFiles, LibraryMakesLoadsAndRefusesMeshesLoggingEachFailureOnce) {
    testing_support::TestWorld world;
    write("rock.json", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,2]})");
    engine::gfx::MeshLibrary lib(dir.string());
    int box = lib.find_or_load("box");
    ASSERT_GE(box, 0);
    EXPECT_EQ(lib.find_or_load("box"), box);
    // The unit box reaches 0.5 along each axis, so its farthest corner is sqrt(3 * 0.25) =
    // sqrt(0.75) from the centre.
    EXPECT_NEAR(lib.bounds_radius(box), std::sqrt(0.75f), 1e-4f);
    int rock = lib.find_or_load("rock");
    ASSERT_GE(rock, 0);
    EXPECT_EQ(lib.data(rock).triangle_count(), 1u);

    EXPECT_EQ(lib.find_or_load("nothing"), -1);
    // The second request fails again but must not log again, so the library has to remember names
    // that failed.
    EXPECT_EQ(lib.find_or_load("nothing"), -1);
    EXPECT_EQ(lib.find_or_load("../rock"), -1);
    int nothing_lines = 0;
    int unsafe_lines = 0;
    for (const auto& l : world.error_lines()) {
        nothing_lines += l.find("mesh 'nothing'") != std::string::npos;
        unsafe_lines += l.find("mesh '../rock': not a mesh name") != std::string::npos;
    }
    EXPECT_EQ(nothing_lines, 1);
    EXPECT_EQ(unsafe_lines, 1);
}

TEST(BuiltinMesh, LowerDetailHasFewerTrianglesOverTheSameBounds) {
    for (const char* name : {"cylinder", "cone", "sphere", "capsule"}) {
        MeshData full;
        MeshData coarse;
        ASSERT_TRUE(engine::gfx::make_builtin_mesh(name, full));
        ASSERT_TRUE(engine::gfx::make_builtin_mesh(name, coarse, 0.5f));
        // Half the detail must leave at most half the indices, while the bounds below stay the
        // same, so sizes and culling do not depend on the detail.
        EXPECT_LE(coarse.indices.size() * 2, full.indices.size()) << name;
        EXPECT_LT(glm::length(coarse.bounds_max() - full.bounds_max()), 1e-4f) << name;
        EXPECT_LT(glm::length(coarse.bounds_min() - full.bounds_min()), 1e-4f) << name;
    }
    MeshData tiny;
    ASSERT_TRUE(engine::gfx::make_builtin_mesh("sphere", tiny, 0.0f));
    // Three triangles of three indices each is the least accepted, so the detail has to be limited
    // from below somewhere in the generator.
    EXPECT_GE(tiny.indices.size(), 3u * 3u) << "a detail of 0 still makes a shape";
}

// Ids stay fixed when the detail changes, and a higher revision is what shows that the data behind
// an id is new.
TEST(MeshLibrary, DetailRemakesGeneratedShapesUnderTheirIdsAndLeavesAddedMeshes) {
    engine::gfx::MeshLibrary lib;
    const int sphere = lib.find_or_load("sphere");
    // Same geometry as the generated sphere but added by the caller, so it shows that the library
    // goes by a mesh's origin and not by its shape.
    const int mine = lib.add("mine", engine::gfx::make_sphere());
    const size_t full = lib.data(sphere).indices.size();
    const uint32_t sphere_rev = lib.revision(sphere);
    const uint32_t mine_rev = lib.revision(mine);
    lib.set_detail(0.5f);
    EXPECT_LT(lib.data(sphere).indices.size(), full);
    EXPECT_GT(lib.revision(sphere), sphere_rev);
    EXPECT_EQ(lib.data(mine).indices.size(), full) << "only generated shapes change";
    EXPECT_EQ(lib.revision(mine), mine_rev);
    // The capsule is first requested after the detail was lowered, and must match one generated
    // directly with the reduced segment counts.
    EXPECT_EQ(lib.data(lib.find_or_load("capsule")).indices.size(),
              engine::gfx::make_capsule(4, 12).indices.size())
        << "shapes made later come at the current detail";
    const uint32_t again = lib.revision(sphere);
    lib.set_detail(0.5f);
    EXPECT_EQ(lib.revision(sphere), again) << "the same detail remakes nothing";
    // Going back to full detail restores the original index count, so the shape is generated anew
    // rather than thinned out from its current state.
    lib.set_detail(1.0f);
    EXPECT_EQ(lib.data(sphere).indices.size(), full);
    EXPECT_EQ(lib.find_or_load("sphere"), sphere);
}

// Replacing keeps the id, so those holding it see the new mesh. The size of 1 also shows that
// generated shapes enter the library only when they are asked for.
TEST(MeshLibrary, AddingUnderAnExistingNameReplacesItAndBumpsTheRevision) {
    engine::gfx::MeshLibrary lib;
    int id = lib.find_or_load("sphere");
    uint32_t rev = lib.revision(id);
    EXPECT_EQ(lib.add("sphere", engine::gfx::make_box()), id);
    EXPECT_GT(lib.revision(id), rev);
    EXPECT_EQ(lib.data(id).vertex_count(), engine::gfx::make_box().vertex_count());
    EXPECT_EQ(lib.size(), 1u);
}

} // namespace
