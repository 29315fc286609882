// Reading the level description: every field checked with a message naming it, then spread for a scale.
#include "tools/level_gen/level_gen_local.h"

#include "engine/core/assets.h"

#include <algorithm>

namespace level_gen {

namespace {

// Reads fields of one JSON object, remembering the path for messages ("bases[1].zone.radius").
class Reader {
public:
    // Keeps references to the JSON value and to the error string, so both must outlive the reader.
    // Child and item readers are handed the same error string, so a failure in a nested object
    // also stops reading in its parents.
    Reader(const Json& v, std::string path, std::string& error)
        : v_(v), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }
    const std::string& path() const { return path_; }

    // The field's value, or nullptr (with an error unless optional) when it is missing.
    const Json* get(const char* key, bool optional = false) {
        // After the first error no more fields are looked up. Callers then get their fallbacks, so
        // the read functions can run on without testing each field.
        if (!ok()) {
            return nullptr;
        }
        if (!v_.is_object()) {
            fail(path_, "expected an object");
            return nullptr;
        }
        auto it = v_.find(key);
        if (it == v_.end()) {
            if (!optional) {
                fail(at(key), "missing");
            }
            return nullptr;
        }
        // Points into the parsed document, so it stays valid only while that document lives. A
        // field present as null still counts as found, even when optional, and is then refused by
        // the caller's type check.
        return &*it;
    }

    // For a required field the fallback only fills in after an error has been recorded. It serves
    // as a true default only when optional is set.
    double number(const char* key, double fallback, bool optional = false) {
        const Json* j = get(key, optional);
        if (!j) {
            return fallback;
        }
        if (!j->is_number()) {
            fail(at(key), "expected a number");
            return fallback;
        }
        return j->get<double>();
    }

    double positive(const char* key, double fallback, bool optional = false) {
        double d = number(key, fallback, optional);
        // Zero is refused along with negative numbers. The fallback passes through the same test,
        // so it has to be above 0 as well.
        if (ok() && !(d > 0.0)) {
            fail(at(key), "must be greater than 0");
        }
        return d;
    }

    int count(const char* key, int fallback, bool optional = false) {
        const Json* j = get(key, optional);
        if (!j) {
            return fallback;
        }
        // The type is tested first, so the conversions run only on integers. A number written as
        // 3.0 is stored as floating point and refused, though its value is whole. The upper limit
        // leaves room for spread(): 100000 times a scale of 100 is 10 million, which fits an int.
        if (!j->is_number_integer() || j->get<long long>() < 0 || j->get<long long>() > 100000) {
            fail(at(key), "expected a whole number from 0 to 100000");
            return fallback;
        }
        return j->get<int>();
    }

    std::string text(const char* key, const std::string& fallback = {}, bool optional = false) {
        const Json* j = get(key, optional);
        if (!j) {
            return fallback;
        }
        if (!j->is_string()) {
            fail(at(key), "expected a string");
            return fallback;
        }
        return j->get<std::string>();
    }

    // The field is always optional: when missing it gives the fallback without an error, but a
    // value such as 0 or "true" is refused.
    bool flag(const char* key, bool fallback) {
        const Json* j = get(key, true);
        if (!j) {
            return fallback;
        }
        if (!j->is_boolean()) {
            fail(at(key), "expected true or false");
            return fallback;
        }
        return j->get<bool>();
    }

    V2 point(const char* key) { return point_of(get(key), at(key)); }

    // Separate from point() so that elements of an array, which have no key of their own, can be
    // read too; the caller supplies the place to name in the message. A null pointer means get()
    // found nothing, and gives a default point without a further error.
    V2 point_of(const Json* j, const std::string& where) {
        if (!j) {
            return {};
        }
        if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number()) {
            fail(where, "expected [x, z]");
            return {};
        }
        return {(*j)[0].get<double>(), (*j)[1].get<double>()};
    }

    Rgb rgb(const char* key) {
        const Json* j = get(key);
        if (!j) {
            return {};
        }
        bool good = j->is_array() && j->size() == 3;
        // The loop tests good before it indexes, so a value that is no array of three is never
        // indexed, and the first bad part ends the search.
        for (size_t i = 0; good && i < 3; ++i) {
            good = (*j)[i].is_number() && (*j)[i].get<double>() >= 0.0 && (*j)[i].get<double>() <= 1.0;
        }
        if (!good) {
            fail(at(key), "expected a colour [r, g, b] with parts from 0 to 1");
            return {};
        }
        return {(*j)[0].get<double>(), (*j)[1].get<double>(), (*j)[2].get<double>()};
    }

    // The array under `key` (empty when missing and optional).
    const Json& list(const char* key, bool optional = false) {
        // The result is a reference, so the empty list must outlive the call. Being static, it can
        // be iterated by callers without a null check.
        static const Json empty = Json::array();
        const Json* j = get(key, optional);
        if (!j) {
            return empty;
        }
        if (!j->is_array()) {
            fail(at(key), "expected a list");
            return empty;
        }
        return *j;
    }

    Reader child(const char* key) {
        const Json* j = get(key);
        // A missing object gives a reader on null_. The error is already recorded by then, so
        // get() returns before it looks at that value.
        return Reader(j ? *j : null_, at(key), error_);
    }

    Reader item(const Json& v, const char* key, size_t i) {
        return Reader(v, at(key) + "[" + std::to_string(i) + "]", error_);
    }

    // With path "map" and key "lakes" this gives "map.lakes", to which item() adds "[0]". The root
    // reader has an empty path, so its fields are named without a leading dot.
    std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    void fail(const std::string& where, const std::string& what) {
        // Only the first failure is kept. Later ones may merely follow from it, and would hide the
        // field that has to be corrected.
        if (error_.empty()) {
            error_ = where + ": " + what;
        }
    }

    const Json& value() const { return v_; }

private:
    static inline const Json null_{};
    const Json& v_;
    std::string path_;
    std::string& error_;
};

void read_map(Reader r, MapDesc& m) {
    m.half_size = r.positive("half_size", 100.0);
    m.ground = r.rgb("ground");
    m.road_color = r.rgb("road_color");
    m.road_width = r.positive("road_width", 6.0);
    m.line_color = r.rgb("line_color");
    const Json& roads = r.list("roads");
    for (size_t i = 0; r.ok() && i < roads.size(); ++i) {
        const std::string where = r.at("roads") + "[" + std::to_string(i) + "]";
        if (!roads[i].is_array() || roads[i].size() < 2) {
            r.fail(where, "expected a list of at least two points [x, z]");
            break;
        }
        std::vector<V2> pts;
        for (size_t k = 0; k < roads[i].size(); ++k) {
            // A bad point is named by road and position, as in "map.roads[2][0]". The loop may run
            // on after it, since the outer loop stops at the error and the description is then
            // discarded.
            pts.push_back(r.point_of(&roads[i][k], where + "[" + std::to_string(k) + "]"));
        }
        m.roads.push_back(std::move(pts));
    }
    const Json& lakes = r.list("lakes", true);
    for (size_t i = 0; r.ok() && i < lakes.size(); ++i) {
        Reader l = r.item(lakes[i], "lakes", i);
        Lake lake;
        lake.center = l.point("center");
        lake.radius = l.positive("radius", 1.0);
        m.lakes.push_back(lake);
    }
    m.trees = r.count("trees", 0, true);
    m.rocks = r.count("rocks", 0, true);
    m.mountains = r.count("mountains", 0, true);
    m.clouds = r.count("clouds", 0, true);
}

void read_base(Reader r, BaseDesc& b) {
    b.number = r.count("number", 0);
    b.tag = r.text("tag");
    b.center = r.point("center");
    b.radius = r.positive("radius", 10.0);
    b.color = r.rgb("color");
    Reader s = r.child("structures");
    // child() does not check the type of what it finds. Testing here gives one clear message
    // before the keys are walked as kind names. An empty object passes and gives a base without
    // structures.
    if (r.ok() && !s.value().is_object()) {
        s.fail(s.path(), "expected an object of structure counts");
    }
    if (r.ok()) {
        const auto& kinds = placeable_kinds();
        for (const auto& [kind, n] : s.value().items()) {
            // The keys are data here, not fixed field names, so a misspelt kind would otherwise go
            // unnoticed. The message lists the accepted kinds.
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
                std::string known;
                for (const auto& k : kinds) {
                    known += (known.empty() ? "" : ", ") + k;
                }
                s.fail(s.at(kind), "unknown structure kind (known: " + known + ")");
                return;
            }
            b.structures.emplace_back(kind, s.count(kind.c_str(), 0));
        }
    }
    b.soldiers = r.count("soldiers", 0, true);
    b.tanks = r.count("tanks", 0, true);
    Reader z = r.child("zone");
    b.zone.radius = z.positive("radius", 1.0);
    b.zone.regeneration = z.number("regeneration", 0.0);
    b.zone.msg = z.text("msg");
}

void check_bases(Reader& r, const std::vector<BaseDesc>& bases) {
    static const char* const kTags[] = {"baseone", "basetwo", "basethree"};
    // This must come first: the loop below indexes kTags by base, and the table has three entries.
    if (r.ok() && bases.size() != 3) {
        r.fail(r.at("bases"), "expected exactly three bases");
        return;
    }
    for (size_t i = 0; r.ok() && i < bases.size(); ++i) {
        const std::string where = r.at("bases") + "[" + std::to_string(i) + "]";
        // The number must equal the position in the list plus one, so the base at index 0 has
        // number 1 and the first tag. Later code can rely on number, tag and index agreeing.
        if (bases[i].number != static_cast<int>(i) + 1) {
            r.fail(where + ".number", "expected " + std::to_string(i + 1) + " (bases are listed in order)");
        } else if (bases[i].tag != kTags[i]) {
            r.fail(where + ".tag", std::string("expected \"") + kTags[i] + "\"");
        } else if (bases[i].zone.radius <= bases[i].radius) {
            r.fail(where + ".zone.radius",
                   "must be larger than the base's radius, so the creature enters first");
        }
    }
}

void read_cutscenes(Reader r, CutsceneDesc& c) {
    c.directors = r.flag("directors", false);
    c.intro_start_time = r.number("intro_start_time", 2.0, true);
    c.heal_start_time = r.number("heal_start_time", 1.0, true);
    if (r.ok() && (c.intro_start_time < 0.0 || c.heal_start_time < 0.0)) {
        r.fail(r.at("intro_start_time"), "start times cannot be negative");
    }
    c.intro_caption = r.text("intro_caption", {}, true);
    const Json& heal = r.list("heal_captions", true);
    for (size_t i = 0; r.ok() && i < heal.size(); ++i) {
        if (!heal[i].is_string()) {
            r.fail(r.at("heal_captions") + "[" + std::to_string(i) + "]", "expected a string");
        } else {
            c.heal_captions.push_back(heal[i].get<std::string>());
        }
    }
    // Both a missing list and an empty one give three empty captions, so a description that passes
    // has exactly one per base. A list of one or two is refused rather than padded.
    if (r.ok() && heal.empty()) {
        c.heal_captions.assign(3, std::string());
    } else if (r.ok() && c.heal_captions.size() != 3) {
        r.fail(r.at("heal_captions"), "expected one caption per base (three)");
    }
    c.final_caption = r.text("final_caption", {}, true);
}

void read_all(Reader& r, Description& d) {
    d.scene = r.text("scene");
    const double seed = r.number("seed", 1.0);
    // The sign and any fraction are dropped, so -7.9 and 7 give the same seed.
    d.seed = static_cast<uint64_t>(seed < 0.0 ? -seed : seed);
    const Json& objects = r.list("objects");
    for (size_t i = 0; r.ok() && i < objects.size(); ++i) {
        if (!objects[i].is_string()) {
            r.fail(r.at("objects") + "[" + std::to_string(i) + "]",
                   "expected a section name or \"@fragment.json\"");
        } else {
            d.objects.push_back(objects[i].get<std::string>());
        }
    }
    read_map(r.child("map"), d.map);
    Reader health = r.child("structure_health");
    // Health is required for each structure kind, including those that a base cannot list in its
    // structures.
    for (const auto& kind : structure_kinds()) {
        d.structure_health[kind] = health.positive(kind.c_str(), 50.0);
    }
    d.tree_template = r.text("tree_template");
    const Json& bases = r.list("bases");
    for (size_t i = 0; r.ok() && i < bases.size(); ++i) {
        BaseDesc b;
        read_base(r.item(bases[i], "bases", i), b);
        d.bases.push_back(std::move(b));
    }
    // Runs after the whole list is read, since it checks the count and each base's place in the
    // list. It does nothing if reading has already failed.
    check_bases(r, d.bases);
    const Json& pickups = r.list("pickups", true);
    for (size_t i = 0; r.ok() && i < pickups.size(); ++i) {
        Reader p = r.item(pickups[i], "pickups", i);
        d.pickups.push_back({p.point("position"), p.positive("health", 100.0)});
    }
    d.pickup_radius = r.number("pickup_radius", 20.0, true);
    const Json& spawns = r.list("spawns");
    for (size_t i = 0; r.ok() && i < spawns.size(); ++i) {
        Reader s = r.item(spawns[i], "spawns", i);
        d.spawns.push_back({s.point("position"), s.number("yaw", 0.0, true)});
    }
    if (r.ok() && d.spawns.size() != 3) {
        r.fail(r.at("spawns"), "expected exactly three spawn points");
    }
    read_cutscenes(r.child("cutscenes"), d.cutscenes);
}

// K times the structures and the scenery on a map K times the area: distances grow by the square root
// of K, sizes of things stay as they are.
void spread(Description& d, int k) {
    // With k = 4, s is 2: a half size of 100 becomes 200, giving four times the area, and 50 trees
    // become 200, so their density stays the same. With k = 1 nothing changes.
    const double s = std::sqrt(static_cast<double>(k));
    auto grow = [s](V2& p) {
        p.x *= s;
        p.z *= s;
    };
    d.scale = k;
    d.map.half_size *= s;
    for (auto& road : d.map.roads) {
        for (auto& p : road) {
            grow(p);
        }
    }
    for (auto& lake : d.map.lakes) {
        // Only the centre moves; the lake's radius is a size and stays, like the road width.
        grow(lake.center);
    }
    d.map.trees *= k;
    d.map.rocks *= k;
    // Mountains grow with the map's side rather than its area, rounded up: 10 of them at k = 2
    // give 14.14, so 15.
    d.map.mountains = static_cast<int>(std::ceil(d.map.mountains * s));
    for (auto& b : d.bases) {
        grow(b.center);
        b.radius *= s;
        // Both radii take the same factor, so the zone stays larger than the base, as
        // check_bases() required before scaling. Soldiers and tanks keep their numbers.
        b.zone.radius *= s;
        for (auto& [kind, n] : b.structures) {
            n *= k;
        }
    }
    for (auto& p : d.pickups) {
        grow(p.position);
    }
    d.pickup_radius *= s;
    for (auto& sp : d.spawns) {
        grow(sp.position);
    }
}

} // namespace

bool parse_json(const std::string& text, const std::string& label, Json& out, std::string& error) {
    try {
        // Parsing throws before the assignment takes place, so out keeps its old value when the
        // text is malformed.
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = label + ": malformed JSON: " + e.what();
        return false;
    }
    return true;
}

const std::vector<std::string>& placeable_kinds() {
    static const std::vector<std::string> kinds = {"hq", "tower", "block", "silo", "barracks"};
    return kinds;
}

const std::vector<std::string>& structure_kinds() {
    // Holds the placeable kinds and three more. A kind added to placeable_kinds() belongs here
    // too, or bases could list it without its health being read.
    static const std::vector<std::string> kinds = {"hq",       "tower", "block", "silo",
                                                   "barracks", "cabin", "roof",  "dome"};
    return kinds;
}

bool read_description(const std::string& path, int scale, Description& out, std::string& error) {
    const std::string label = "level: " + path;
    if (scale < 1 || scale > 100) {
        error = label + ": --scale must be from 1 to 100";
        return false;
    }
    std::string text;
    std::string why;
    if (!engine::read_asset(path, text, why)) {
        error = label + ": cannot be read";
        return false;
    }
    Json root;
    if (!parse_json(text, label, root, error)) {
        return false;
    }
    // Filled locally and moved to out only at the end, so a failure leaves the caller's
    // description untouched.
    Description d;
    d.file = path;
    const size_t slash = path.find_last_of('/');
    // "levels/one.json" gives "levels", and a bare "one.json" gives ".".
    d.folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // The reader takes a non-empty string as a failure, so it gets a fresh one: text left in error
    // by the caller would stop it at the first field.
    std::string problem;
    Reader r(root, "", problem);
    read_all(r, d);
    if (!problem.empty()) {
        error = label + ": " + problem;
        return false;
    }
    // Comes after the checks, so messages speak of the values as written in the file, not the
    // scaled ones.
    spread(d, scale);
    out = std::move(d);
    return true;
}

} // namespace level_gen
