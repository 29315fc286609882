// The generator's driver: sections and fragments in the description's order, inserts and inlined
// templates, then one check of ids and references over the whole scene before it is written.
#include "tools/level_gen/level_gen.h"

#include "tools/level_gen/level_gen_local.h"

#include "engine/core/assets.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace level_gen {

// [SECTION] Random numbers and placement

uint64_t Rng::next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    // The state itself only moves on by a fixed step; the scrambling works on the copy in z. The
    // same starting state therefore gives the same sequence, and adding or removing one call
    // shifts every later number.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, as many as a double holds exactly, and dividing by 2^53 gives a
// fraction from 0 up to but not including 1. A draw at the half-way value 2^52 turns uniform(2, 6)
// into 4.
double Rng::uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// Both ends can come up: range(3, 5) takes the remainder by 3, giving 0 to 2, and adds 3. It needs
// hi >= lo, since hi = lo - 1 would make the divisor zero.
int Rng::range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

namespace {

// Projects p onto the line through a and b, then holds the foot of the projection inside the
// segment. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, clamped to 1, so the distance
// is measured to b and is 5.
double segment_distance(V2 p, V2 a, V2 b) {
    const double dx = b.x - a.x;
    const double dz = b.z - a.z;
    const double len2 = dx * dx + dz * dz;
    // Two equal points have no direction to divide by; t = 0 then measures the distance to a.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return pmath::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

} // namespace

// With no road of at least two points the result stays 1e30, which reads as "far from any road" in
// comparisons such as the one in blocked().
double Build::distance_to_roads(V2 p) const {
    double best = 1e30;
    for (const auto& road : desc.map.roads) {
        // Written as i + 1 < size because size() - 1 would wrap around for an empty road.
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            best = std::min(best, segment_distance(p, road[i], road[i + 1]));
        }
    }
    return best;
}

// Tests a circle of radius r around p against the map edge, roads, lakes and the circles already
// taken. It only reads `occupied`; whoever places something there must record it for later calls
// to see it.
bool Build::blocked(V2 p, double r, double road_margin) const {
    const double h = desc.map.half_size - 2.0;
    // The circle has to stay 2 units inside the edge. With half_size 100 and r = 3, x = 95 still
    // passes, as 98 is not above 98, while 95.5 is blocked.
    if (std::abs(p.x) + r > h || std::abs(p.z) + r > h) {
        return true;
    }
    // Distances run to the road's centre line, so half its width is added. A width of 6, r = 2 and
    // a margin of 1 keep p at least 6 away.
    if (distance_to_roads(p) < desc.map.road_width * 0.5 + r + road_margin) {
        return true;
    }
    for (const auto& lake : desc.map.lakes) {
        if (pmath::hypot(p.x - lake.center.x, p.z - lake.center.z) < lake.radius + r + 2.0) {
            return true;
        }
    }
    // Circles that just touch are allowed; any wanted gap has to be part of one of the radii.
    for (const auto& c : occupied) {
        if (pmath::hypot(p.x - c.center.x, p.z - c.center.z) < c.radius + r) {
            return true;
        }
    }
    return false;
}

// [SECTION] JSON helpers

double round3(double v) {
    // Three decimals are kept: 1.23456 becomes 1235 / 1000 = 1.235. A value like -0.0004 rounds to
    // negative zero, which the next line turns positive.
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no "-0.0" in the file
}

// Rounding comes before the whole-number test, so 2.9996 is written as 3.
Json num(double v) {
    const double r = round3(v);
    // Whole numbers are written as such ("3", not "3.0"); float fields take either.
    if (r == std::floor(r) && std::abs(r) < 1e9) {
        // The 1e9 bound keeps the cast well inside the integer's range; larger values stay
        // doubles.
        return static_cast<int64_t>(r);
    }
    return r;
}

Json vec3(double x, double y, double z) {
    return Json::array({num(x), num(y), num(z)});
}

Json vec2(double x, double y) {
    return Json::array({num(x), num(y)});
}

Json color(const Rgb& c, double alpha) {
    Json j = Json::array({num(c.r), num(c.g), num(c.b)});
    // An opaque colour is a list of three numbers; the fourth appears only when alpha is below 1.
    if (alpha < 1.0) {
        j.push_back(num(alpha));
    }
    return j;
}

// A k above 1 brightens and one below 1 darkens. Clamping each channel on its own can shift the
// hue once one of them reaches 1.
Rgb shade(const Rgb& c, double k) {
    return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0), std::clamp(c.b * k, 0.0, 1.0)};
}

// t = 0 gives a and t = 1 gives b; t is not clamped, so values outside that range run past the two
// colours.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The id is not looked up here, so a reference may be made before its target exists.
// Checker::check_value looks it up once the whole scene is together.
Json ref_to(const std::string& id) {
    return Json{{"ref", id}};
}

Json ref_to(const std::string& id, const std::string& component) {
    return Json{{"ref", id}, {"component", component}};
}

// This stays in the scene as a reference to a template file, unlike "insert_template", which
// Assembler replaces with the template's contents.
Json tmpl(const std::string& name) {
    return Json{{"template", name}};
}

Json object(const std::string& name, const std::string& id) {
    Json o = Json::object();
    o["name"] = name;
    if (!id.empty()) {
        o["id"] = id;
    }
    return o;
}

// A zero position is left out of the file. The key is then not touched at all, so this does not
// reset a position set earlier.
void place(Json& obj, V3 p) {
    if (p.x != 0.0 || p.y != 0.0 || p.z != 0.0) {
        obj["position"] = vec3(p.x, p.y, p.z);
    }
}

// Compares the rounded angles, so a turn that would be written as [0, 0, 0] is left out.
void turn(Json& obj, V3 d) {
    if (round3(d.x) != 0.0 || round3(d.y) != 0.0 || round3(d.z) != 0.0) {
        obj["rotation"] = vec3(d.x, d.y, d.z);
    }
}

void resize(Json& obj, V3 s) {
    if (s.x != 1.0 || s.y != 1.0 || s.z != 1.0) {
        obj["scale"] = vec3(s.x, s.y, s.z);
    }
}

// "enabled" and "fields" are written only when they say something: a component that is on and has
// no fields is just its type.
void add_component(Json& obj, const std::string& type, Json fields, bool enabled) {
    Json c = Json::object();
    c["type"] = type;
    if (!enabled) {
        c["enabled"] = false;
    }
    if (!fields.empty()) {
        c["fields"] = std::move(fields);
    }
    // Indexing a missing key creates a null, and push_back turns that into a list, so the object
    // needs no "components" beforehand. add_child relies on the same for "children".
    obj["components"].push_back(std::move(c));
}

void add_child(Json& obj, Json child) {
    obj["children"].push_back(std::move(child));
}

// Builds an object with a mesh and a renderer. The "standard" material and cast shadows are the
// values left unwritten, so the file names only departures from them.
Json shape(const std::string& name, const std::string& mesh, V3 position, V3 scale, Json colour,
           const std::string& material, bool shadows) {
    Json o = object(name);
    place(o, position);
    resize(o, scale);
    add_component(o, "MeshHolder", Json{{"mesh", mesh}});
    Json r{{"color", std::move(colour)}};
    if (material != "standard") {
        r["material"] = material;
    }
    if (!shadows) {
        r["castShadows"] = false;
    }
    add_component(o, "Renderer", std::move(r));
    return o;
}

// The arguments are x then z, so the angle is measured from +z towards +x: (0, 1) gives 0 degrees
// and (1, 0) gives 90.
double yaw_of(V2 d) {
    return pmath::atan2(d.x, d.z) * 180.0 / kPi;
}

// [SECTION] Fragments, inserts and inlined templates

namespace {

// The "objects" list of a scene-format file.
bool read_objects(const std::string& path, const std::string& label, Json& objects, std::string& error) {
    std::string text;
    std::string why;
    if (!engine::read_asset(path, text, why)) {
        error = "level: " + label + ": cannot be read (" + path + ")";
        return false;
    }
    Json root;
    if (!parse_json(text, "level: " + label, root, error)) {
        return false;
    }
    // The contains() test has to come before the indexing, which on a non-const object would add
    // the missing key. `objects` is left alone when any check fails.
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        error = "level: " + label + ": expected {\"objects\": [...]}";
        return false;
    }
    objects = std::move(root["objects"]);
    return true;
}

// Replaces inserts in the lists of objects. expand() and inline_template() call each other, so a
// template may itself hold inserts; the first failure ends the whole walk and its message stays in
// `error`.
struct Assembler {
    Build& build;
    std::string templates_dir;
    std::string error;

    // Object keys an inlined template's root may be given in the scene.
    static bool is_override_key(const std::string& k) {
        // "components" and "children" are not among them: components are changed through "fields",
        // and children cannot be replaced from the scene.
        static const char* const keys[] = {"name",   "id",       "tag",      "layer",
                                           "active", "position", "rotation", "scale"};
        return std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
    }

    // Keeps the first message, which comes from the deepest level, and returns false so that
    // callers can return its result directly.
    bool fail(const std::string& label, const std::string& what) {
        if (error.empty()) {
            error = "level: " + label + ": " + what;
        }
        return false;
    }

    // Replaces inserts in `list` (a list of objects) and expands the children of what stays.
    bool expand(Json& list, const std::string& label) {
        // A new list is built because one insert can yield several objects or none, which would
        // upset a loop over the list being changed.
        Json out = Json::array();
        for (Json& item : list) {
            if (!item.is_object()) {
                return fail(label, "expected an object in a list of objects");
            }
            if (item.contains("insert")) {
                if (!insert_generated(item, out, label)) {
                    return false;
                }
                continue;
            }
            if (item.contains("insert_template")) {
                Json root;
                if (!inline_template(item, root, label)) {
                    return false;
                }
                // inline_template() has already expanded the root and its children, so it goes in
                // as it is.
                out.push_back(std::move(root));
                continue;
            }
            if (item.contains("children")) {
                if (!item["children"].is_array() || !expand(item["children"], label)) {
                    // When the nested expand() failed, its own message is already stored and this
                    // one is dropped; it shows only when "children" is not a list.
                    return fail(label, "\"children\" of '" + item.value("name", std::string("?")) +
                                           "' must be a list of objects");
                }
            }
            out.push_back(std::move(item));
        }
        list = std::move(out);
        return true;
    }

    bool insert_generated(const Json& item, Json& out, const std::string& label) {
        const Json& name = item["insert"];
        // A name that is not a string is treated like an unknown one, so both end in the message
        // that lists the known inserts.
        auto it = name.is_string() ? build.inserts.find(name.get<std::string>()) : build.inserts.end();
        if (it == build.inserts.end()) {
            std::string known;
            for (const auto& [k, v] : build.inserts) {
                known += (known.empty() ? "" : ", ") + k;
            }
            return fail(label, "unknown insert " + name.dump() + " (known: " + known + ")");
        }
        // Copied rather than moved, so the same insert can be used again, though objects with ids
        // would then be refused as duplicates by Checker::collect. The copies are not expanded
        // further.
        for (const Json& o : it->second) {
            out.push_back(o);
        }
        return true;
    }

    // {"insert_template": "RevivePlayer", "name": ..., "fields": {"CharacterMotor": {"joystick": ...}}}:
    // the template's root object, placed and given its fields here; its ids join the scene's.
    bool inline_template(const Json& item, Json& root, const std::string& label) {
        const Json& name = item["insert_template"];
        // The name becomes part of a path, so a slash is refused and the file has to lie directly
        // in the templates folder.
        if (!name.is_string() || name.get<std::string>().find('/') != std::string::npos) {
            return fail(label, "\"insert_template\" wants a template name");
        }
        const std::string tname = name.get<std::string>();
        const std::string where = label + ": template " + tname;
        Json objects;
        if (!read_objects(templates_dir + "/" + tname + ".json", "templates/" + tname + ".json", objects,
                          error)) {
            return false;
        }
        if (objects.size() != 1 || !objects[0].is_object()) {
            return fail(where, "a template holds exactly one root object");
        }
        root = std::move(objects[0]);
        for (const auto& [key, value] : item.items()) {
            if (key == "insert_template") {
                continue;
            }
            if (is_override_key(key)) {
                // The value replaces the template's whole, so a "position" given here is not added
                // to the template's own.
                root[key] = value;
            } else if (key == "fields") {
                if (!override_fields(root, value, where)) {
                    return false;
                }
            } else {
                return fail(where, "unknown key '" + key +
                                       "' (a placed template takes name, id, tag, layer, "
                                       "active, position, rotation, scale and fields)");
            }
        }
        // Wrapping the root in a list of one lets expand() treat it like any other item. The label
        // changes to the template's file, so errors further down name the place they come from.
        Json wrapped = Json::array({std::move(root)});
        if (!expand(wrapped, "templates/" + tname + ".json")) {
            return false;
        }
        root = std::move(wrapped[0]);
        return true;
    }

    // Merges field by field: {"CharacterMotor": {"joystick": ...}} changes that one field and
    // leaves the others as the template has them. Only the root's own components are searched, and
    // the first of the type is taken.
    bool override_fields(Json& root, const Json& by_type, const std::string& where) {
        if (!by_type.is_object()) {
            return fail(where, "\"fields\" wants {\"ComponentType\": {\"field\": value}}");
        }
        for (const auto& [type, fields] : by_type.items()) {
            Json* target = nullptr;
            for (Json& c : root["components"]) {
                if (c.value("type", std::string()) == type) {
                    target = &c;
                    break;
                }
            }
            if (!target) {
                return fail(where, "its root has no " + type + " to set fields on");
            }
            if (!fields.is_object()) {
                return fail(where, "fields of " + type + " must be an object");
            }
            for (const auto& [field, value] : fields.items()) {
                (*target)["fields"][field] = value;
            }
        }
        return true;
    }
};

// [SECTION] The whole-scene check

struct Checker {
    // Held by reference, so the string must outlive the checker; generate() passes the one inside
    // its Assembler.
    const std::string& templates_dir;
    // Maps each id to the source and path of the object that first used it, which lets a
    // duplicate's message name both places.
    std::map<std::string, std::string> id_source;
    std::string error;

    bool fail(const std::string& what) {
        if (error.empty()) {
            error = "level: " + what;
        }
        return false;
    }

    // Has to run over every object of the scene before check() does, so that references can point
    // forward and into other pieces.
    bool collect(const Json& obj, const std::string& source, const std::string& parent_path) {
        const std::string path =
            parent_path + (parent_path.empty() ? "" : "/") + obj.value("name", std::string("?"));
        if (obj.contains("id")) {
            // An id that is not a string is compared by its JSON text, so the number 7 and the
            // string "7" clash. check_value() converts references the same way.
            const std::string id = obj["id"].is_string() ? obj["id"].get<std::string>() : obj["id"].dump();
            // emplace() leaves an existing entry alone, so on a clash `it` still points at the
            // first user.
            auto [it, fresh] = id_source.emplace(id, source + ": " + path);
            if (!fresh) {
                return fail("id '" + id + "' is used twice: by " + it->second + " and by " + source + ": " +
                            path);
            }
        }
        for (const Json& child : obj.value("children", Json::array())) {
            if (!collect(child, source, path)) {
                return false;
            }
        }
        return true;
    }

    // Walks the value to any depth, since references can sit inside lists and nested objects.
    // `where` stays that of the component throughout.
    bool check_value(const Json& v, const std::string& where) {
        if (v.is_object()) {
            if (v.contains("ref")) {
                const std::string id = v["ref"].is_string() ? v["ref"].get<std::string>() : v["ref"].dump();
                if (!id_source.count(id)) {
                    return fail(where + ": reference to unknown id '" + id + "'");
                }
            }
            if (v.contains("template") && v["template"].is_string()) {
                const std::string name = v["template"].get<std::string>();
                if (!engine::asset_exists(templates_dir + "/" + name + ".json")) {
                    return fail(where + ": no template '" + name + "' (" + templates_dir + "/" + name +
                                ".json)");
                }
            }
        }
        if (v.is_object() || v.is_array()) {
            for (const auto& item : v) {
                if (!check_value(item, where)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Looks at component fields only; a "ref" elsewhere in an object is not examined.
    bool check(const Json& obj, const std::string& source, const std::string& parent_path) {
        const std::string path =
            parent_path + (parent_path.empty() ? "" : "/") + obj.value("name", std::string("?"));
        for (const Json& c : obj.value("components", Json::array())) {
            const std::string where = source + ": " + path + ": " + c.value("type", std::string("?"));
            if (!check_value(c.value("fields", Json::object()), where)) {
                return false;
            }
        }
        for (const Json& child : obj.value("children", Json::array())) {
            if (!check(child, source, path)) {
                return false;
            }
        }
        return true;
    }
};

// [SECTION] Health bars

// The hardest melee hit anything in `obj` deals (the creature's), or -1 when nothing there melees.
double melee_damage(const Json& obj) {
    double best = -1.0;
    for (const Json& c : obj.value("components", Json::array())) {
        if (c.value("type", std::string()) == "MeleeAttack") {
            const Json fields = c.value("fields", Json::object());
            const Json damage = fields.value("Damage", Json());
            // A melee whose "Damage" is missing or not a number does not count towards the result.
            if (damage.is_number()) {
                best = std::max(best, damage.get<double>());
            }
        }
    }
    for (const Json& child : obj.value("children", Json::array())) {
        best = std::max(best, melee_damage(child));
    }
    return best;
}

// A bar on a structure that one melee hit breaks could never show (it only shows after a hit the
// structure survives): such structures lose theirs.
void drop_unneeded_bars(Json& obj, double damage) {
    if (!obj.is_object()) {
        return;
    }
    // Stands in when there are no components: indexing would add an empty key to the object. Both
    // branches are references, so edits in the loop reach the scene.
    Json none = Json::array();
    for (Json& c : obj.contains("components") ? obj["components"] : none) {
        if (c.value("type", std::string()) != "ExplodObject" || !c.contains("fields")) {
            continue;
        }
        Json& fields = c["fields"];
        // A structure without "Health" counts as having 50. At a damage of 40, a Health of 40
        // breaks in one hit and loses its bar, while 41 keeps it.
        if (!fields.contains("healthCanvas") || fields.value("Health", 50.0) > damage) {
            continue;
        }
        // A copy, because erasing "healthCanvas" on the next line destroys the original, and the
        // id is still needed to find the bar among the children.
        const Json bar_id = fields["healthCanvas"]["ref"];
        fields.erase("healthCanvas");
        fields.erase("healthImage");
        Json& children = obj["children"];
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->value("id", Json()) == bar_id) {
                children.erase(it);
                // Erasing invalidates the iterator, so the loop must end here.
                break;
            }
        }
    }
    if (obj.contains("children")) {
        for (Json& child : obj["children"]) {
            drop_unneeded_bars(child, damage);
        }
    }
}

using Section = std::function<Json(Build&)>;

// Built on first use. The map is sorted by name, so the "known" list in an error is alphabetical
// and says nothing about the order sections run in.
const std::map<std::string, Section>& sections() {
    static const std::map<std::string, Section> table = {
        {"map", section_map},         {"bases", section_bases},           {"soldiers", section_soldiers},
        {"zones", section_zones},     {"indicators", section_indicators}, {"regrowth", section_regrowth},
        {"pickups", section_pickups}, {"spawns", section_spawns},         {"cutscenes", section_cutscenes},
    };
    return table;
}

} // namespace

// `scene_text` is written only at the very end, so on a false return it is as the caller passed it
// and `error` tells why.
bool generate(const Options& options, std::string& scene_text, std::string& error) {
    Description desc;
    if (!read_description(options.description, options.scale, desc, error)) {
        return false;
    }
    // Without an explicit root, assets are looked for in the folder above the description's.
    const std::string asset_root = options.asset_root.empty() ? desc.folder + "/.." : options.asset_root;
    Build build(desc);

    // Sections first, in the description's order, since fragments insert what they generate.
    struct Piece {
        // Also serves as the label in error messages, so they name the section or fragment at
        // fault.
        std::string source;
        Json objects;
    };
    std::vector<Piece> pieces;
    for (const std::string& entry : desc.objects) {
        if (!entry.empty() && entry[0] == '@') {
            // Null objects mark a fragment still to be read; the entry only holds its place in the
            // scene's order for now.
            pieces.push_back({"fragments/" + entry.substr(1), Json()});
            continue;
        }
        auto it = sections().find(entry);
        if (it == sections().end()) {
            std::string known;
            for (const auto& [k, v] : sections()) {
                known += (known.empty() ? "" : ", ") + k;
            }
            error = "level: " + desc.file + ": objects: unknown section '" + entry + "' (known: " + known +
                    "; fragments are written \"@name.json\")";
            return false;
        }
        // All sections work on the same Build, so what one leaves there is visible to the next and
        // their order in the description can change the result.
        pieces.push_back({"generated " + entry, it->second(build)});
        if (!build.error.empty()) {
            error = build.error;
            return false;
        }
    }
    // Comes after the last section and before the first expand(), which is when inserts start
    // being looked up by name.
    interface_inserts(build);

    Assembler assembler{build, asset_root + "/templates", {}};
    for (Piece& p : pieces) {
        if (p.objects.is_null()) {
            const std::string file = p.source.substr(std::string("fragments/").size());
            // A slash in the name stops the test before read_objects() runs, which leaves `error`
            // unset for the message below.
            if (file.find('/') != std::string::npos ||
                !read_objects(desc.folder + "/fragments/" + file, p.source, p.objects, error)) {
                if (error.empty()) {
                    error = "level: " + desc.file + ": objects: fragment names are plain file names";
                }
                return false;
            }
        }
        // Generated pieces are expanded too, so a section may use inserts just as a fragment does.
        if (!assembler.expand(p.objects, p.source)) {
            error = assembler.error;
            return false;
        }
    }

    // Taken over the whole scene, and only after expansion, because the hardest hitter may come
    // from an inlined template or stand in a later piece than the structures.
    double damage = -1.0;
    for (const Piece& p : pieces) {
        for (const Json& obj : p.objects) {
            damage = std::max(damage, melee_damage(obj));
        }
    }
    // Without a melee in the level every structure keeps its bar.
    if (damage >= 0.0) {
        for (Piece& p : pieces) {
            for (Json& obj : p.objects) {
                drop_unneeded_bars(obj, damage);
            }
        }
    }

    Checker checker{assembler.templates_dir, {}, {}};
    // Collecting runs after the bars are dropped, so a removed bar's id is no longer known and a
    // reference still pointing at it is reported.
    for (const Piece& p : pieces) {
        for (const Json& obj : p.objects) {
            if (!checker.collect(obj, p.source, "")) {
                error = checker.error;
                return false;
            }
        }
    }
    Json all = Json::array();
    for (Piece& p : pieces) {
        for (Json& obj : p.objects) {
            if (!checker.check(obj, p.source, "")) {
                error = checker.error;
                return false;
            }
            // Moving the object out is fine here because later checks consult the collected ids,
            // not the objects themselves.
            all.push_back(std::move(obj));
        }
    }
    scene_text = format_json(Json{{"objects", std::move(all)}});
    return true;
}

} // namespace level_gen
