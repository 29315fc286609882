// Generated shapes and the reader of mesh files.
#include "engine/gfx/mesh.h"

#include "engine/core/assets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::gfx {
namespace {

// Builds triangle meshes in memory, either computed from formulas or read from JSON. Sphere,
// capsule and cylinder describe their profile as rows that make_rows turns into vertices; cylinder
// and cone close their flat ends with add_disc, while box and plane place their own corners.
// make_builtin_mesh picks a builder by name and scales its counts. load_mesh_file checks the
// fields in local storage, lets compute_normals supply absent normals, and replaces the caller's
// mesh only at the end. The three vertex arrays must stay equally long, since one index addresses
// them all.
constexpr float kPi = std::numbers::pi_v<float>;

// Pushes to all three arrays together, so the new vertex's index is the old positions.size().
void add_vertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

void add_triangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// One ring of vertices. theta gives both its radius, 0.5 * sin(theta), and its normal; y_offset
// shifts the ring without tilting that normal.
struct Row {
    float theta = 0.0f; // from the top, 0..pi
    float y_offset = 0.0f;
};

// Rows of a lat-long surface of radius 0.5 joined into triangles; the first and last rows are
// poles, so the triangles that would collapse there are left out.
MeshData make_rows(const std::vector<Row>& rows, int segments) {
    // Needs at least two rows and a non-zero segment count: both are used in divisors below, and
    // rows.size() - 2 would wrap.
    MeshData m;
    // The extra column repeats the first position at phi = 2 pi, so u reaches 1 at the seam
    // instead of running back to 0. Sixteen rings of 24 segments take 17 * 25 = 425 vertices.
    const int cols = segments + 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        float st = std::sin(rows[r].theta);
        float ct = std::cos(rows[r].theta);
        for (int s = 0; s < cols; ++s) {
            float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n(st * std::cos(phi), ct, st * std::sin(phi));
            Vec2 uv(static_cast<float>(s) / static_cast<float>(segments),
                    1.0f - static_cast<float>(r) / static_cast<float>(rows.size() - 1));
            add_vertex(m, n * 0.5f + Vec3(0.0f, rows[r].y_offset, 0.0f), n, uv);
        }
    }
    const size_t last = rows.size() - 2;
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            auto a = static_cast<uint32_t>(r * cols + s);
            auto b = static_cast<uint32_t>((r + 1) * cols + s);
            uint32_t c = b + 1;
            uint32_t d = a + 1;
            // In the first band a and d are the same pole point, so only (a, c, b) has area; in
            // the last band b and c meet, so only (a, d, c) has. A sphere of 16 by 24 gets 16 * 48
            // - 2 * 24 = 720 triangles.
            if (r != last) {
                add_triangle(m, a, c, b);
            }
            if (r != 0) {
                add_triangle(m, a, d, c);
            }
        }
    }
    return m;
}

// A flat disc of radius 0.5 at height y; faces up when `up` is true.
void add_disc(MeshData& m, float y, bool up, int segments) {
    Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    // Taken before the centre is pushed, so a disc can be appended to a mesh that already holds
    // vertices.
    auto centre = static_cast<uint32_t>(m.positions.size());
    add_vertex(m, Vec3(0.0f, y, 0.0f), n, Vec2(0.5f));
    // The rim's first point is stored again at the end, so a + 1 stays inside this disc for the
    // last segment.
    for (int s = 0; s <= segments; ++s) {
        float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vec3 p(0.5f * std::cos(phi), y, 0.5f * std::sin(phi));
        add_vertex(m, p, n, Vec2(0.5f + p.x, 0.5f + p.z));
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = centre + 1 + static_cast<uint32_t>(s);
        if (up) {
            // The rim runs from +x towards +z, and cross(+z, +x) is +y, so an upward disc takes
            // the later rim point first.
            add_triangle(m, centre, a + 1, a);
        } else {
            add_triangle(m, centre, a, a + 1);
        }
    }
}

// An absent optional key succeeds and leaves out empty, which load_mesh_file takes as not given.
// out must be empty on entry because the stride test uses its whole size; after a failure it may
// hold the values read so far.
bool read_floats(const nlohmann::json& j, const char* key, size_t stride, bool required,
                 std::vector<float>& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) {
            error = std::string(key) + ": missing";
        }
        return !required;
    }
    if (!it->is_array()) {
        error = std::string(key) + ": expected an array of numbers";
        return false;
    }
    for (const auto& v : *it) {
        if (!v.is_number()) {
            error = std::string(key) + ": expected an array of numbers";
            return false;
        }
        float f = v.get<float>();
        // A JSON number such as 1e300 fits a double but becomes infinite as a float, so the test
        // follows the conversion.
        if (!std::isfinite(f)) {
            error = std::string(key) + ": not a finite number";
            return false;
        }
        out.push_back(f);
    }
    if (out.size() % stride != 0) {
        error = std::string(key) + ": expected a multiple of " + std::to_string(stride) + " numbers";
        return false;
    }
    return true;
}

} // namespace

Vec3 MeshData::bounds_min() const {
    if (positions.empty()) {
        return Vec3(0.0f);
    }
    // Starts from a real vertex, not zero, which would stretch the bounds of a mesh lying between
    // x = 2 and x = 3 back to the origin.
    Vec3 lo = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
    }
    return lo;
}

Vec3 MeshData::bounds_max() const {
    if (positions.empty()) {
        return Vec3(0.0f);
    }
    Vec3 hi = positions[0];
    for (const Vec3& p : positions) {
        hi = glm::max(hi, p);
    }
    return hi;
}

MeshData make_box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // u and v span the face with cross(u, v) == n, which keeps the winding outward.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // For n = +x, u is +y and v is +z, so the corners start at (0.5, -0.5, -0.5). Faces share
        // no vertices, as each corner needs three different normals: 24 vertices in all.
        Vec3 v = glm::cross(n, u);
        auto base = static_cast<uint32_t>(m.positions.size());
        add_vertex(m, (n - u - v) * 0.5f, n, Vec2(0, 0));
        add_vertex(m, (n + u - v) * 0.5f, n, Vec2(1, 0));
        add_vertex(m, (n + u + v) * 0.5f, n, Vec2(1, 1));
        add_vertex(m, (n - u + v) * 0.5f, n, Vec2(0, 1));
        add_triangle(m, base, base + 1, base + 2);
        add_triangle(m, base, base + 2, base + 3);
    }
    return m;
}

// i runs along x and j along z, so ten cells give 11 * 11 = 121 vertices and 200 triangles. Each
// triangle turns from +z towards +x, which makes it face up.
MeshData make_plane(int cells) {
    cells = std::max(1, cells);
    MeshData m;
    const int cols = cells + 1;
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < cols; ++j) {
            float u = static_cast<float>(i) / static_cast<float>(cells);
            float v = static_cast<float>(j) / static_cast<float>(cells);
            add_vertex(m, Vec3(-5.0f + 10.0f * u, 0.0f, -5.0f + 10.0f * v), Vec3(0, 1, 0), Vec2(u, v));
        }
    }
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            auto v00 = static_cast<uint32_t>(i * cols + j);
            uint32_t v01 = v00 + 1;
            uint32_t v10 = v00 + static_cast<uint32_t>(cols);
            uint32_t v11 = v10 + 1;
            add_triangle(m, v00, v01, v11);
            add_triangle(m, v00, v11, v10);
        }
    }
    return m;
}

MeshData make_sphere(int rings, int segments) {
    // With one ring there would be only the two poles, and make_rows would leave out every
    // triangle.
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r) {
        rows.push_back({kPi * static_cast<float>(r) / static_cast<float>(rings), 0.0f});
    }
    return make_rows(rows, segments);
}

MeshData make_capsule(int rings, int segments) {
    rings = std::max(1, rings);
    segments = std::max(3, segments);
    // Two hemispheres 1 apart; the rows between their equators form the straight middle.
    std::vector<Row> rows;
    // Both loops include theta = pi / 2, so the equator exists twice, at y = 0.5 and y = -0.5.
    // With the poles' own 0.5 the ends land at y = 1 and y = -1.
    for (int r = 0; r <= rings; ++r) {
        rows.push_back({0.5f * kPi * static_cast<float>(r) / static_cast<float>(rings), 0.5f});
    }
    for (int r = 0; r <= rings; ++r) {
        rows.push_back({0.5f * kPi * (1.0f + static_cast<float>(r) / static_cast<float>(rings)), -0.5f});
    }
    return make_rows(rows, segments);
}

MeshData make_cylinder(int segments) {
    segments = std::max(3, segments);
    // Both rows sit at the equator angle, which gives radius 0.5 and level normals. Only the
    // vertices are of use: with two rows, the single band is both first and last, so no triangle
    // is made.
    MeshData m = make_rows({{0.5f * kPi, 1.0f}, {0.5f * kPi, -1.0f}}, segments);
    // make_rows treats its first and last rows as poles; a band of two rows has no poles, so put
    // back the triangles it left out.
    m.indices.clear();
    const auto cols = static_cast<uint32_t>(segments + 1);
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        uint32_t a = s;
        uint32_t b = cols + s;
        add_triangle(m, a, b + 1, b);
        add_triangle(m, a, a + 1, b + 1);
    }
    // The caps bring their own rim vertices, because the side's rim normals point outward and not
    // along y.
    add_disc(m, 1.0f, true, segments);
    add_disc(m, -1.0f, false, segments);
    return m;
}

MeshData make_cone(int segments) {
    segments = std::max(3, segments);
    MeshData m;
    const float height = 1.0f;
    const float radius = 0.5f;
    for (int s = 0; s < segments; ++s) {
        float phi0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        float phi1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        float mid = 0.5f * (phi0 + phi1);
        // Perpendicular to the side: the line from rim to apex is (-radius * cos, height, -radius
        // * sin), and its dot product with this vector is -0.5 + 0.5 = 0.
        auto slant = [&](float phi) {
            return glm::normalize(Vec3(std::cos(phi) * height, radius, std::sin(phi) * height));
        };
        auto base = static_cast<uint32_t>(m.positions.size());
        // The apex gets one vertex per segment so each facet keeps its own normal there.
        add_vertex(m, Vec3(0.0f, 0.5f, 0.0f), slant(mid), Vec2(0.5f, 1.0f));
        add_vertex(m, Vec3(radius * std::cos(phi0), -0.5f, radius * std::sin(phi0)), slant(phi0),
                   Vec2(static_cast<float>(s) / static_cast<float>(segments), 0.0f));
        add_vertex(m, Vec3(radius * std::cos(phi1), -0.5f, radius * std::sin(phi1)), slant(phi1),
                   Vec2(static_cast<float>(s + 1) / static_cast<float>(segments), 0.0f));
        add_triangle(m, base, base + 2, base + 1);
    }
    add_disc(m, -0.5f, false, segments);
    return m;
}

// These names match the branches of make_builtin_mesh, so a new shape has to be entered in both.
const std::vector<std::string>& builtin_mesh_names() {
    static const std::vector<std::string> names = {"box", "cylinder", "cone", "sphere", "capsule", "plane"};
    return names;
}

bool make_builtin_mesh(std::string_view name, MeshData& out, float detail) {
    auto scaled = [detail](int full) {
        // Three is the least that still encloses a volume. At detail 0.25 a sphere gets 4 rings
        // and 6 segments, while a capsule's 8 rings would fall to 2 and are held at 3. Box and
        // plane ignore detail.
        return std::max(3, static_cast<int>(std::lround(static_cast<float>(full) * detail)));
    };
    if (name == "box") {
        out = make_box();
    } else if (name == "cylinder") {
        out = make_cylinder(scaled(24));
    } else if (name == "cone") {
        out = make_cone(scaled(24));
    } else if (name == "sphere") {
        out = make_sphere(scaled(16), scaled(24));
    } else if (name == "capsule") {
        out = make_capsule(scaled(8), scaled(24));
    } else if (name == "plane") {
        out = make_plane();
    } else {
        return false;
    }
    return true;
}

// Accepts 1 to 64 ASCII characters. Dots and slashes are refused, so the caller adds the file
// extension itself.
bool is_safe_mesh_name(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// Every index must be below positions.size(), as nothing here checks it; load_mesh_file does so
// beforehand. One or two leftover indices at the end are ignored.
void compute_normals(MeshData& mesh) {
    const size_t n = mesh.positions.size();
    // Keeps the normals already present and pads with zeros, which the last loop treats as
    // missing.
    mesh.normals.resize(n, Vec3(0.0f));
    std::vector<Vec3> sum(n, Vec3(0.0f));
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i];
        uint32_t b = mesh.indices[i + 1];
        uint32_t c = mesh.indices[i + 2];
        // Unnormalised, so larger faces weigh more.
        Vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        sum[a] += face;
        sum[b] += face;
        sum[c] += face;
    }
    for (size_t i = 0; i < n; ++i) {
        // A squared length, so normals longer than about 1e-6 are kept as given, without being
        // normalised.
        if (glm::dot(mesh.normals[i], mesh.normals[i]) > 1e-12f) {
            continue;
        }
        float len = glm::length(sum[i]);
        // A vertex used by no triangle, or only by collapsed ones, has no direction to average and
        // gets straight up.
        mesh.normals[i] = len > 1e-12f ? sum[i] / len : Vec3(0.0f, 1.0f, 0.0f);
    }
}

bool load_mesh_file(const std::string& path, MeshData& out, std::string& error) {
    std::string text;
    if (!read_asset(path, text, error)) {
        return false;
    }
    // The false turns off exceptions, so malformed text comes back as a discarded value for the
    // test below.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    std::vector<float> pos;
    std::vector<float> nrm;
    std::vector<float> uv;
    std::string field_error;
    if (!read_floats(j, "positions", 3, true, pos, field_error) ||
        !read_floats(j, "normals", 3, false, nrm, field_error) ||
        !read_floats(j, "uvs", 2, false, uv, field_error)) {
        error = path + ": " + field_error;
        return false;
    }
    // An empty positions array passes with count 0; any index then fails the bound, so only an
    // empty mesh can result.
    const size_t count = pos.size() / 3;
    if (!nrm.empty() && nrm.size() / 3 != count) {
        error = path + ": normals: expected one per position";
        return false;
    }
    if (!uv.empty() && uv.size() / 2 != count) {
        error = path + ": uvs: expected one per position";
        return false;
    }
    auto idx = j.find("indices");
    if (idx == j.end() || !idx->is_array() || idx->size() % 3 != 0) {
        error = path + ": indices: expected an array of whole triangles";
        return false;
    }
    MeshData m;
    for (const auto& v : *idx) {
        // The type test comes first: it refuses -1 and 1.5, which the conversion would wrap or
        // truncate, and text, on which get would throw.
        if (!v.is_number_unsigned() || v.get<uint64_t>() >= count) {
            error = path + ": indices: expected numbers below " + std::to_string(count);
            return false;
        }
        m.indices.push_back(static_cast<uint32_t>(v.get<uint64_t>()));
    }
    for (size_t i = 0; i < count; ++i) {
        m.positions.emplace_back(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]);
        m.normals.push_back(nrm.empty() ? Vec3(0.0f) : Vec3(nrm[3 * i], nrm[3 * i + 1], nrm[3 * i + 2]));
        m.uvs.push_back(uv.empty() ? Vec2(0.0f) : Vec2(uv[2 * i], uv[2 * i + 1]));
    }
    compute_normals(m);
    // out is written only here, so a failed load leaves the caller's mesh as it was.
    out = std::move(m);
    return true;
}

} // namespace engine::gfx
