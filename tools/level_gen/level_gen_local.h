// The level generator's internals: the description as read, the shared build state and the JSON helpers
// the sections write scene objects with.
#pragma once

#include "tools/level_gen/json_format.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace level_gen {

// [SECTION] Description
// Positions on the ground are (x, z); y is up.
struct V2 {
    double x = 0.0;
    double z = 0.0;
};

struct V3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Rgb {
    double r = 1.0;
    double g = 1.0;
    double b = 1.0;
};

struct Lake {
    V2 center;
    double radius = 0.0;
};

struct MapDesc {
    double half_size = 100.0;
    Rgb ground;
    Rgb road_color;
    double road_width = 6.0;
    Rgb line_color;
    std::vector<std::vector<V2>> roads;
    std::vector<Lake> lakes;
    int trees = 0;
    int rocks = 0;
    int mountains = 0;
    int clouds = 0;
};

struct ZoneDesc {
    double radius = 0.0;
    double regeneration = 0.0;
    std::string msg;
};

struct BaseDesc {
    int number = 0;
    std::string tag;
    V2 center;
    double radius = 0.0;
    Rgb color;
    // Kind -> count, in the order the description lists them.
    std::vector<std::pair<std::string, int>> structures;
    int soldiers = 0;
    int tanks = 0;
    ZoneDesc zone;
};

struct PickupDesc {
    V2 position;
    double health = 0.0;
};

struct SpawnDesc {
    V2 position;
    double yaw = 0.0;
};

struct CutsceneDesc {
    // Emit the cutscene directors and their timeline events (the director component must exist).
    bool directors = false;
    double intro_start_time = 2.0;
    double heal_start_time = 1.0;
    std::string intro_caption;
    std::vector<std::string> heal_captions;
    std::string final_caption;
};

struct Description {
    std::string file;   // the description's path, for messages
    std::string folder; // where its fragments live
    std::string scene;
    uint64_t seed = 1;
    int scale = 1;
    std::vector<std::string> objects;
    MapDesc map;
    std::map<std::string, double> structure_health;
    std::string tree_template;
    std::vector<BaseDesc> bases;
    std::vector<PickupDesc> pickups;
    double pickup_radius = 20.0;
    std::vector<SpawnDesc> spawns;
    CutsceneDesc cutscenes;
};

// `text` as JSON; false with `error` = label + where the text is malformed.
bool parse_json(const std::string& text, const std::string& label, Json& out, std::string& error);

// Reads and checks the description, then spreads it for `scale` (K times the structures on a map K
// times the area). False with `error` naming the file and the field.
bool read_description(const std::string& path, int scale, Description& out, std::string& error);

// The structure kinds a base may list, in the order they are placed.
const std::vector<std::string>& placeable_kinds();
// Those plus the kinds that only sit on another structure (cabin, roof, dome): every kind with a health.
const std::vector<std::string>& structure_kinds();

// [SECTION] Build state
// Deterministic on every platform (the standard distributions are not), so a fresh generation always
// equals the committed file.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // [lo, hi)
    double uniform(double lo, double hi);
    // [lo, hi]
    int range(int lo, int hi);
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    uint64_t state_;
};

// A footprint on the ground that later placements keep clear of.
struct Circle {
    V2 center;
    double radius = 0.0;
};

struct Build {
    explicit Build(const Description& d) : desc(d), rng(d.seed) {}

    const Description& desc;
    Rng rng;
    std::vector<Circle> occupied;
    // Generated pieces that fragments place with {"insert": name}.
    std::map<std::string, Json> inserts;
    // Set by a section that cannot be built as described; the driver stops with it.
    std::string error;

    // True when a circle at `p` of radius `r` touches a road, a lake or something placed.
    bool blocked(V2 p, double r, double road_margin) const;
    double distance_to_roads(V2 p) const;
};

// [SECTION] Sections
// Each returns root objects in file order.
Json section_map(Build& b);
Json section_bases(Build& b);
Json section_soldiers(Build& b);
Json section_zones(Build& b);
Json section_indicators(Build& b);
Json section_regrowth(Build& b);
Json section_pickups(Build& b);
Json section_spawns(Build& b);
Json section_cutscenes(Build& b);
// Fills b.inserts with the generated interface pieces ("minimap", "base_labels").
void interface_inserts(Build& b);

// [SECTION] JSON helpers
double round3(double v);
Json num(double v);
Json vec3(double x, double y, double z);
Json vec2(double x, double y);
Json color(const Rgb& c, double alpha = 1.0);
Rgb shade(const Rgb& c, double k);
Rgb mix(const Rgb& a, const Rgb& b, double t);
Json ref_to(const std::string& id);
Json ref_to(const std::string& id, const std::string& component);
Json tmpl(const std::string& name);

Json object(const std::string& name, const std::string& id = {});
void place(Json& obj, V3 position);
void turn(Json& obj, V3 degrees);
void resize(Json& obj, V3 scale);
void add_component(Json& obj, const std::string& type, Json fields = Json::object(), bool enabled = true);
void add_child(Json& obj, Json child);
// A mesh with a colour: the common scenery piece.
Json shape(const std::string& name, const std::string& mesh, V3 position, V3 scale, Json colour,
           const std::string& material = "standard", bool shadows = true);
// A scenery tree standing at its root: a pine (stacked cones) or a broadleaf (a ball of leaves).
Json tree_model(const std::string& name, bool pine, double size, const Rgb& leaf);
// Yaw in degrees of a ground direction (0 = +z, growing toward +x), as the engine turns.
double yaw_of(V2 d);

constexpr double kPi = 3.14159265358979323846;

} // namespace level_gen
