// The three bases: destructible structures with their child structures, fires and tree spots; the
// soldiers and tanks that defend them; their zones, map beacons and the scenery their healing regrows.
#include "tools/level_gen/level_gen_local.h"

#include <algorithm>

namespace level_gen {

namespace {

// Structures sit on their own layer so the third-person camera can look past them.
constexpr int kStructureLayer = 8;
// Colours shared by the three bases. What tells the bases apart is base.color, used directly,
// shaded or mixed with one of these.
const Rgb kConcrete{0.66, 0.65, 0.62};
const Rgb kGlass{0.16, 0.2, 0.26};
const Rgb kOlive{0.45, 0.47, 0.34};
const Rgb kYoungLeaf{0.38, 0.7, 0.28};

// Returns a whole component, ready to append to a components array. Sizes are in the mesh's own
// units, before the object's scale, and boxes stand in for cylinders and cones, a little narrower
// than the mesh.
Json collider_for(const std::string& mesh) {
    if (mesh == "sphere") {
        return Json{{"type", "SphereCollider"}};
    }
    if (mesh == "cylinder") {
        // The cylinder mesh is two units tall, hence 2.0 here: a watchtower scaled by 3.5 stands 7
        // high, and its collider must match.
        return Json{{"type", "BoxCollider"}, {"fields", {{"size", vec3(0.9, 2.0, 0.9)}}}};
    }
    if (mesh == "cone") {
        return Json{{"type", "BoxCollider"}, {"fields", {{"size", vec3(0.7, 1.0, 0.7)}}}};
    }
    return Json{{"type", "BoxCollider"}};
}

// Turns a ground offset into a yawed parent's frame.
V2 unturn(V2 d, double yaw_degrees) {
    // Undoes the parent's yaw, in which 0 is +z and 90 is +x. For a yaw of 90 the ground offset
    // (1, 0) becomes (0, 1), the parent's own forward.
    const double a = yaw_degrees * kPi / 180.0;
    return {d.x * pmath::cos(a) - d.z * pmath::sin(a), d.x * pmath::sin(a) + d.z * pmath::cos(a)};
}

// Builds the structures of one base as children of its root. The kind methods (hq, tower and so
// on) make the object through structure(), hang parts and trim on it, then let the add_ methods
// fill in its ExplodObject fields. They draw from the shared b.rng, so adding, removing or
// reordering a draw changes what is generated after it.
struct BaseBuilder {
    Build& b;
    const BaseDesc& base;
    // Counts child structures too, so a headquarters built first takes s1, its radar s2 and its
    // annex s3. Inserting a part shifts the ids of the structures made after it in this base.
    int serial = 0;

    // Keeps ids apart between bases, whose serials start again from zero. section_soldiers builds
    // the same prefix for its own ids.
    std::string prefix() const { return "b" + std::to_string(base.number) + "_"; }

    // A structure of `kind`: mesh, collider, ExplodObject. `size` is its world size, `local` and `scale`
    // its transform under its parent (already divided by the parent's scale for child structures).
    Json structure(const std::string& name, const std::string& kind, const std::string& mesh, V3 local,
                   V3 scale, double yaw, const Rgb& c) {
        Json s = object(name, prefix() + "s" + std::to_string(++serial));
        s["tag"] = base.tag;
        s["layer"] = kStructureLayer;
        place(s, local);
        turn(s, {0.0, yaw, 0.0});
        resize(s, scale);
        add_component(s, "MeshHolder", Json{{"mesh", mesh}});
        add_component(s, "Renderer", Json{{"color", color(c)}});
        // Must come before ExplodObject, which explod() expects to find as the last component.
        s["components"].push_back(collider_for(mesh));
        // at() throws for a kind without a health, so structure_health needs an entry for each
        // kind used here, parts included. The two empty arrays are there for add_trees to append
        // to.
        add_component(s, "ExplodObject",
                      Json{{"Health", num(b.desc.structure_health.at(kind))},
                           {"Trees", Json::array()},
                           {"TreePostion", Json::array()}});
        return s;
    }

    // Finds the ExplodObject by position, not by type. A component added to the structure before
    // add_fire, add_trees or add_bar has run would receive their fields instead.
    static Json& explod(Json& s) { return s["components"].back()["fields"]; }

    // The floating bar `top` world units above the structure's centre: a world-space canvas with a dark
    // back and the fill the structure sets after each hit it survives. The generator later takes it off
    // again from structures that one melee hit breaks, where it could never show.
    static void add_bar(Json& s, V3 scale, double top) {
        const std::string id = s["id"].get<std::string>();
        Json bar = object("HealthBar", id + "_bar");
        // Children inherit the structure's scale, so a height in world units is divided by it. For
        // the headquarters, 4.25 above the centre over a scale of 4.5 gives 0.944.
        place(bar, {0.0, top / scale.y, 0.0});
        add_component(bar, "Canvas",
                      Json{{"renderMode", "WorldSpace"},
                           {"worldSize", vec2(100, 14)},
                           {"worldUnit", num(0.026)},
                           {"worldMinPixels", 7},
                           {"worldMaxDistance", 70},
                           {"sortOrder", -10}});
        // The anchors stretch the rectangle over its parent and sizeDelta then shrinks it by the
        // inset in total. An inset of 4 on the 100 by 14 canvas leaves 96 by 10, so the dark back
        // shows as a border.
        auto rect = [](double inset) {
            return Json{
                {"anchorMin", vec2(0, 0)}, {"anchorMax", vec2(1, 1)}, {"sizeDelta", vec2(-inset, -inset)}};
        };
        Json back = object("Back");
        add_component(back, "RectTransform", rect(0));
        add_component(back, "Image",
                      Json{{"color", color({0.06, 0.06, 0.07}, 0.8)}, {"raycastTarget", false}});
        Json fill = object("Fill", id + "_bar_fill");
        add_component(fill, "RectTransform", rect(4));
        add_component(fill, "Image",
                      Json{{"color", color({0.93, 0.26, 0.2})},
                           {"fillMethod", "Horizontal"},
                           {"raycastTarget", false}});
        // The back goes in first so that the fill, a later sibling, is drawn over it.
        add_child(bar, std::move(back));
        add_child(bar, std::move(fill));
        // The links are by id: one to the canvas object, the other to the Image component on the
        // fill. The id strings must match those given to the two objects above.
        explod(s)["healthCanvas"] = ref_to(id + "_bar");
        explod(s)["healthImage"] = ref_to(id + "_bar_fill", "Image");
        add_child(s, std::move(bar));
    }

    // A child structure sitting `offset` (world units, in the parent's turned frame) from the parent's
    // centre, `size` big.
    Json part(const std::string& name, const std::string& kind, const std::string& mesh, V3 offset, V3 size,
              V3 parent_scale, const Rgb& c) {
        // Divides by the parent's scale so that callers can think in world units. The annex, 3.2
        // wide at an offset of 5.2 on the 7 wide headquarters, gets a local width of 0.457 and a
        // local x of 0.743. Yaw is 0 because the parent's turn is inherited.
        return structure(name, kind, mesh,
                         {offset.x / parent_scale.x, offset.y / parent_scale.y, offset.z / parent_scale.z},
                         {size.x / parent_scale.x, size.y / parent_scale.y, size.z / parent_scale.z}, 0.0, c);
    }

    // Decoration that goes with its structure (window bands, ridges): no collider, no health.
    static Json trim(const std::string& name, const std::string& mesh, V3 offset, V3 size, V3 parent_scale,
                     const Rgb& c) {
        // Same division as in part(), but without an id, so adding or removing trim leaves the
        // structure serials as they are.
        return shape(name, mesh,
                     {offset.x / parent_scale.x, offset.y / parent_scale.y, offset.z / parent_scale.z},
                     {size.x / parent_scale.x, size.y / parent_scale.y, size.z / parent_scale.z}, color(c));
    }

    // The fire shown where the structure stood, unscaled in the world.
    void add_fire(Json& s, V3 scale, double height, double strength) {
        // Height is passed apart from the scale because a cylinder stands twice its scale.y.
        const std::string id = s["id"].get<std::string>() + "_fire";
        Json fire = object("Fire", id);
        // Starts hidden; the structure reaches it through the Fire reference set below.
        fire["active"] = false;
        // Measured from the structure's centre down to 0.4 above the ground. For the headquarters
        // that is -1.85 in the world and -0.411 after the division by 4.5.
        place(fire, {0.0, (-height * 0.5 + 0.4) / scale.y, 0.0});
        // The inverse scale cancels the parent's, so particles and smoke are not stretched to the
        // building's proportions.
        resize(fire, {1.0 / scale.x, 1.0 / scale.y, 1.0 / scale.z});
        add_component(fire, "ParticleSystem",
                      Json{{"startColor", color({1.0, 0.78, 0.3})},
                           {"endColor", color({0.95, 0.22, 0.05}, 0.0)},
                           {"startSize", num(1.4 * strength)},
                           {"endSize", num(0.3)},
                           {"lifetime", num(1.0)},
                           {"rate", num(22 * strength)},
                           {"speed", num(2.4)},
                           {"spread", num(0.35)},
                           {"duration", num(24)}});
        Json smoke = object("Smoke");
        place(smoke, {0.0, 1.5, 0.0});
        add_component(smoke, "ParticleSystem",
                      Json{{"startColor", color({0.22, 0.21, 0.2}, 0.65)},
                           {"endColor", color({0.5, 0.5, 0.5}, 0.0)},
                           {"startSize", num(1.6 * strength)},
                           {"endSize", num(4.0 * strength)},
                           {"lifetime", num(3.2)},
                           {"rate", num(7 * strength)},
                           {"speed", num(1.8)},
                           {"spread", num(0.25)},
                           {"duration", num(26)}});
        add_child(fire, std::move(smoke));
        explod(s)["Fire"] = ref_to(id);
        add_child(s, std::move(fire));
    }

    // Up to `count` tree spots on the ground around the structure: hidden young trees that the growth
    // copies reveal.
    void add_trees(Json& s, V2 world, V3 scale, double height, double yaw, double footprint, int count) {
        // A random start keeps the trees of neighbouring structures from lining up. This draw is
        // made even if no spot turns out to be usable.
        const double start = b.rng.uniform(0.0, 2.0 * kPi);
        int made = 0;
        // Tries eight directions 45 degrees apart and stops once enough spots are made. Directions
        // too near a road are skipped, so the structure can end up with fewer than count.
        for (int k = 0; k < 8 && made < count; ++k) {
            const double a = start + k * kPi / 4.0;
            const double dist = footprint + 1.4;
            const V2 d{pmath::sin(a) * dist, pmath::cos(a) * dist};
            const V2 p{world.x + d.x, world.z + d.z};
            // Keeps one unit clear of the road's edge: with a width of 6, a spot nearer than 4 to
            // the road's line is dropped. The test needs the world position, before the offset is
            // turned into the structure's frame.
            if (b.distance_to_roads(p) < b.desc.map.road_width * 0.5 + 1.0) {
                continue;
            }
            // The offset was chosen in world directions, but the spot is a child of a turned and
            // scaled structure. The turn is undone first and the scale divided out after, so the
            // tree lands where the road test looked.
            const V2 l = unturn(d, yaw);
            // The number goes up only for a spot that is kept, so the ids run without gaps.
            const std::string id = s["id"].get<std::string>() + "_tree" + std::to_string(++made);
            Json spot = object("TreeSpot" + std::to_string(made), id);
            // Minus half the height puts the spot's root at ground level, as the structure's
            // origin is at its centre.
            place(spot, {l.x / scale.x, -height * 0.5 / scale.y, l.z / scale.z});
            resize(spot, {1.0 / scale.x, 1.0 / scale.y, 1.0 / scale.z});
            add_component(spot, "DisAbleTrees");
            // One draw per statement: the order of a call's arguments is the compiler's choice, and
            // differs between CPUs.
            const Rgb leaf = shade(kYoungLeaf, b.rng.uniform(0.9, 1.1));
            const double size = b.rng.uniform(0.7, 1.0);
            const bool pine = b.rng.chance(0.3);
            add_child(spot, tree_model("Tree", pine, size, leaf));
            // Trees and TreePostion are parallel arrays: entry i of one belongs to entry i of the
            // other, so both are appended in the same pass.
            explod(s)["Trees"].push_back(tmpl(b.desc.tree_template));
            explod(s)["TreePostion"].push_back(ref_to(id));
            add_child(s, std::move(spot));
        }
    }

    // Draws a random number on each call, so calling it twice gives two colours and moves the
    // sequence on.
    Rgb wall_colour() { return shade(base.color, b.rng.uniform(0.72, 1.0)); }

    // The world position at serves the road test for the trees; local is relative to the base's
    // root and places the object. The same pair is passed to the other kinds.
    Json hq(V2 at, V2 local) {
        const V3 size{7.0, 4.5, 6.0};
        Json s = structure("Headquarters", "hq", "box", {local.x, size.y * 0.5, local.z}, size, 0.0,
                           shade(base.color, 1.05));
        // The bands are 0.06 wider than the walls, so they stand out 0.03 on each side instead of
        // lying in the same plane and flickering.
        add_child(s, trim("WindowsLow", "box", {0.0, -0.8, 0.0}, {7.06, 0.7, 6.06}, size, kGlass));
        add_child(s, trim("WindowsHigh", "box", {0.0, 0.9, 0.0}, {7.06, 0.7, 6.06}, size, kGlass));
        // A cylinder scaled by 1.6 is 3.2 tall, so a centre 1.6 above the roof puts the pole's
        // foot on it. The flag, 1.2 wide and centred 0.6 further along x, starts at the pole.
        add_child(s, trim("FlagPole", "cylinder", {-2.6, size.y * 0.5 + 1.6, 2.1}, {0.12, 1.6, 0.12}, size,
                          {0.85, 0.85, 0.85}));
        add_child(s,
                  trim("Flag", "box", {-2.0, size.y * 0.5 + 2.7, 2.1}, {1.2, 0.8, 0.05}, size, base.color));
        add_child(s, part("Radar", "roof", "sphere", {1.8, size.y * 0.5 + 0.5, -1.2}, {2.2, 1.2, 2.2}, size,
                          {0.85, 0.86, 0.88}));
        // Its centre is 1.2 above the ground, half its own height, so it stands on the ground
        // beside the main block. At x = 5.2 and 3.2 wide it reaches 6.8 from the centre, which the
        // headquarters' footprint of 7 allows for.
        add_child(s, part("Annex", "block", "box", {5.2, -size.y * 0.5 + 1.2, 0.6}, {3.2, 2.4, 3.2}, size,
                          shade(base.color, 0.8)));
        add_fire(s, size, size.y, 1.6);
        add_trees(s, at, size, size.y, 0.0, 6.0, 3);
        add_bar(s, size, size.y * 0.5 + 2.0);
        return s;
    }

    Json tower(V2 at, V2 local) {
        const V3 size{1.6, 3.5, 1.6};
        // The cylinder mesh is two units tall, so the world height is 7, twice the scale.
        // Positions along the tower use this height, while divisions still use the scale.
        const double height = size.y * 2.0;
        Json s = structure("WatchTower", "tower", "cylinder", {local.x, height * 0.5, local.z}, size, 0.0,
                           kConcrete);
        const V3 cabin_size{2.8, 1.6, 2.8};
        // The offset is half the tower plus half the cabin's 1.6, so the cabin rests on top. In
        // the same way the roof's 1.5 is half the cabin (0.8) plus half the cone (0.7).
        Json cabin = part("Cabin", "cabin", "box", {0.0, height * 0.5 + 0.8, 0.0}, cabin_size, size,
                          shade(base.color, 0.95));
        // The roof sits on the cabin, so it is placed in the cabin's frame, whose world scale is its size.
        add_child(cabin, part("Roof", "roof", "cone", {0.0, 1.5, 0.0}, {3.4, 1.4, 3.4}, cabin_size,
                              shade(base.color, 0.6)));
        // The cabin is moved into the tower here, so the roof has to be attached to it before
        // this.
        add_child(s, std::move(cabin));
        add_trees(s, at, size, height, 0.0, 2.0, 1);
        // Cabin and roof add 3 above the tower's top, which leaves the bar one unit over the
        // roof's tip.
        add_bar(s, size, height * 0.5 + 4.0);
        // Last: the structure's own fields are its last component until here. Cabin and roof included.
        add_component(
            s, "FadeOccluder",
            Json{{"radius", num(1.6)}, {"low", num(-height * 0.5)}, {"high", num(height * 0.5 + 3.0)}});
        return s;
    }

    Json block(V2 at, V2 local, double yaw) {
        // A braced list is evaluated from left to right, so these three draws come in a fixed
        // order, unlike draws in a call's arguments.
        const V3 size{b.rng.uniform(3.0, 4.6), b.rng.uniform(2.5, 5.5), b.rng.uniform(3.0, 4.6)};
        Json s =
            structure("Block", "block", "box", {local.x, size.y * 0.5, local.z}, size, yaw, wall_colour());
        add_child(s, trim("Windows", "box", {0.0, size.y * 0.12, 0.0}, {size.x + 0.06, 0.6, size.z + 0.06},
                          size, kGlass));
        // Half the blocks get a bare roof, a quarter a penthouse and a quarter a water tank. The
        // second draw is made only when the first succeeds, so the count of draws varies from
        // block to block.
        if (b.rng.chance(0.5)) {
            if (b.rng.chance(0.5)) {
                add_child(s, part("Penthouse", "roof", "box", {0.0, size.y * 0.5 + 0.55, 0.0},
                                  {size.x * 0.45, 1.1, size.z * 0.45}, size, shade(base.color, 0.7)));
            } else {
                // The tank is 1.4 tall at a scale of 0.7, so a centre 0.7 above the roof stands it
                // on the roof.
                add_child(s, part("WaterTank", "roof", "cylinder",
                                  {size.x * 0.25, size.y * 0.5 + 0.7, size.z * 0.2}, {1.0, 0.7, 1.0}, size,
                                  {0.62, 0.6, 0.56}));
            }
        }
        add_fire(s, size, size.y, 1.0);
        // Half the diagonal reaches the corners whatever the yaw: a block of 4 by 3 gives 2.5, and
        // its trees stand 3.9 from the centre. The tree count is the only draw in this call, so
        // argument order does not matter.
        add_trees(s, at, size, size.y, yaw, pmath::hypot(size.x, size.z) * 0.5, b.rng.range(1, 2));
        add_bar(s, size, size.y * 0.5 + 2.2);
        return s;
    }

    Json silo(V2 at, V2 local) {
        const V3 size{2.6, 2.0, 2.6};
        const double height = size.y * 2.0;
        Json s = structure("Silo", "silo", "cylinder", {local.x, height * 0.5, local.z}, size, 0.0,
                           {0.8, 0.8, 0.78});
        add_child(s, trim("Band", "cylinder", {0.0, 0.6, 0.0}, {2.66, 0.25, 2.66}, size, base.color));
        // Centred on the silo's rim, so the lower half of the sphere is hidden inside the cylinder
        // and the upper half makes the dome.
        add_child(s, part("Dome", "dome", "sphere", {0.0, height * 0.5, 0.0}, {2.6, 1.6, 2.6}, size,
                          shade(base.color, 0.85)));
        add_fire(s, size, height, 1.2);
        add_trees(s, at, size, height, 0.0, 1.6, 1);
        add_bar(s, size, height * 0.5 + 2.4);
        return s;
    }

    // The long side is the local x axis. With the yaw build() passes, facing plus 90, that axis
    // lies along the line to the base's centre.
    Json barracks(V2 at, V2 local, double yaw) {
        const V3 size{6.0, 2.2, 3.0};
        Json s = structure("Barracks", "barracks", "box", {local.x, size.y * 0.5, local.z}, size, yaw,
                           mix(kOlive, base.color, 0.35));
        add_child(s, trim("Ridge", "box", {0.0, size.y * 0.5 + 0.15, 0.0}, {6.1, 0.3, 1.2}, size,
                          shade(kOlive, 0.7)));
        add_fire(s, size, size.y, 0.9);
        add_trees(s, at, size, size.y, yaw, 3.4, 2);
        add_bar(s, size, size.y * 0.5 + 1.2);
        return s;
    }

    // Clearance radii, used both to test a spot and to record it as occupied. They cover the
    // building at any yaw: the largest block, 4.6 by 4.6, has a half diagonal of 3.25 against 3.3
    // here. The last value serves the silo and whatever kind is not named, so a new kind needs its
    // own check.
    static double footprint(const std::string& kind) {
        if (kind == "hq") {
            return 7.0;
        }
        if (kind == "barracks") {
            return 3.5;
        }
        if (kind == "block") {
            return 3.3;
        }
        return kind == "tower" ? 1.4 : 1.7;
    }

    // A free spot for a structure of `kind`; false when the base is too full.
    bool find_spot(const std::string& kind, int index, int of_kind, V2& at) {
        const double fr = footprint(kind);
        const double R = base.radius;
        // Bounds the search so that an overfull base ends in an error instead of an endless loop.
        // The hq and tower rules cover the early attempts; after that those kinds use the general
        // ring like the others.
        for (int attempt = 0; attempt < 600; ++attempt) {
            double r = 0.0;
            double a = 0.0;
            if (kind == "hq" && attempt < 40) {
                // The exact centre is tried first, then 39 random spots within a quarter of the
                // radius.
                r = attempt == 0 ? 0.0 : b.rng.uniform(0.0, R * 0.25);
                a = b.rng.uniform(0.0, 2.0 * kPi);
            } else if (kind == "tower" && attempt < 200) {
                // Watchtowers stand evenly round the edge.
                a = 2.0 * kPi * (index + 0.5) / std::max(1, of_kind) + b.rng.uniform(-0.35, 0.35);
                // The angle above is the middle of this tower's slice with a jitter of 0.35
                // radians, about 20 degrees. Four towers start from 45, 135, 225 and 315 degrees
                // and stand in the outer 12 percent of the radius.
                r = R * b.rng.uniform(0.88, 1.0);
            } else {
                a = b.rng.uniform(0.0, 2.0 * kPi);
                // The square root spreads the spots evenly over the area; a plain uniform radius
                // would crowd them toward the middle. The lower bound of 0.12 keeps them beyond
                // about 0.35 of the radius, leaving the centre open.
                r = R * std::sqrt(b.rng.uniform(0.12, 1.0));
            }
            // Sine goes with x and cosine with z, so angle 0 points to +z and grows toward +x, the
            // same convention as yaw_of.
            const V2 p{base.center.x + pmath::sin(a) * r, base.center.z + pmath::cos(a) * r};
            // The roads end at the headquarters' door, so only it may stand on one.
            if (!b.blocked(p, fr, kind == "hq" ? -1000.0 : 0.8)) {
                at = p;
                return true;
            }
        }
        return false;
    }

    bool build(Json& root, std::string& error) {
        // Places by the fixed order of placeable_kinds(), not by the description's, so reordering
        // a base's list does not change the scene. If a kind is listed twice, the later count is
        // used; if it is missing, n stays 0.
        for (const auto& kind : placeable_kinds()) {
            int n = 0;
            for (const auto& [k, count] : base.structures) {
                if (k == kind) {
                    n = count;
                }
            }
            for (int i = 0; i < n; ++i) {
                V2 at;
                if (!find_spot(kind, i, n, at)) {
                    // The path counts from zero while base numbers count from one, so base 2 is
                    // reported as bases[1]. The root is left partly filled, and section_bases
                    // drops it.
                    error = "bases[" + std::to_string(base.number - 1) + "]: no room for " + kind + " " +
                            std::to_string(i + 1) + " of " + std::to_string(n) +
                            " within the radius; make the base larger or list fewer structures";
                    return false;
                }
                // Recorded before the next search, so later structures keep clear of this one. The
                // list is shared through Build, so later sections see it too.
                b.occupied.push_back({at, footprint(kind)});
                const V2 local{at.x - base.center.x, at.z - base.center.z};
                // Long buildings face the middle of the base.
                const double facing = yaw_of({-local.x, -local.z});
                // Blocks are turned in steps of 15 degrees: a facing of 52 becomes 45. Any kind
                // without a branch here is built as barracks, so a new entry in placeable_kinds()
                // needs one.
                Json s = kind == "hq"      ? hq(at, local)
                         : kind == "tower" ? tower(at, local)
                         : kind == "block" ? block(at, local, std::round(facing / 15.0) * 15.0)
                         : kind == "silo"  ? silo(at, local)
                                           : barracks(at, local, facing + 90.0);
                add_child(root, std::move(s));
            }
        }
        return true;
    }
};

// The roads' directions out of a base, for where its tanks stand guard.
std::vector<V2> entrances(const Build& b, const BaseDesc& base) {
    std::vector<V2> out;
    for (const auto& road : b.desc.map.roads) {
        for (size_t i = 0; i < road.size(); ++i) {
            // A road belongs to this base if one of its points lies within one unit of the centre.
            // A road that merely passes by is ignored.
            if (pmath::hypot(road[i].x - base.center.x, road[i].z - base.center.z) > 1.0) {
                continue;
            }
            // At i = 0 the unsigned i - 1 wraps to a huge value, which the bounds test then drops.
            // A point in the middle of a road gives two directions, an end point one.
            for (size_t j : {i - 1, i + 1}) {
                if (j < road.size()) {
                    const V2 d{road[j].x - road[i].x, road[j].z - road[i].z};
                    const double len = pmath::hypot(d.x, d.z);
                    // Unit length, so that callers can scale it by a distance: a step of (3, 4)
                    // becomes (0.6, 0.8).
                    out.push_back({d.x / len, d.z / len});
                }
            }
        }
    }
    return out;
}

Json soldier(const BaseDesc& base, const std::string& id, int n, V2 at, double yaw) {
    Json s = object("Soldier" + std::to_string(base.number) + "_" + std::to_string(n), id);
    s["tag"] = base.tag;
    place(s, {at.x, 0.0, at.z});
    turn(s, {0.0, yaw, 0.0});
    // Shrinks the figure as a whole, so the part sizes and heights below are in units before this
    // scale.
    resize(s, {0.95, 0.95, 0.95});
    add_component(
        s, "CapsuleCollider",
        Json{{"isTrigger", true}, {"radius", num(0.45)}, {"height", num(1.9)}, {"center", vec3(0, 0.95, 0)}});
    add_component(s, "CharacterHealth", Json{{"health", num(40)}, {"maxHealth", num(40)}});
    // The muzzle is named by id before the object is made further down, so the two strings must
    // stay the same.
    add_component(s, "BaseShooter",
                  Json{{"range", num(22)},
                       {"damage", num(2)},
                       {"fireInterval", num(1.8)},
                       {"turnSpeed", num(200)},
                       {"aimTolerance", num(12)},
                       {"muzzle", ref_to(id + "_muzzle", "ParticleSystem")}});
    const Rgb uniform = mix(kOlive, base.color, 0.45);
    add_child(s, shape("Legs", "box", {0.0, 0.42, 0.0}, {0.5, 0.84, 0.3}, color(shade(kOlive, 0.6))));
    add_child(s, shape("Torso", "box", {0.0, 1.2, 0.0}, {0.72, 0.8, 0.42}, color(uniform)));
    add_child(s, shape("Head", "sphere", {0.0, 1.8, 0.0}, {0.42, 0.42, 0.42}, color({0.86, 0.68, 0.52})));
    add_child(s, shape("Helmet", "sphere", {0.0, 1.92, 0.0}, {0.5, 0.3, 0.5}, color(shade(base.color, 0.8))));
    add_child(s, shape("Rifle", "box", {0.3, 1.25, 0.42}, {0.1, 0.12, 0.9}, color({0.15, 0.15, 0.16})));
    Json muzzle = object("Muzzle", id + "_muzzle");
    // The rifle is 0.9 long and centred at z = 0.42, so it ends at 0.87 and the flash appears just
    // past its tip.
    place(muzzle, {0.3, 1.25, 0.92});
    // With a rate of 0 and playOnEnable off nothing is emitted by itself; when the system is
    // played it gives one burst of 6.
    add_component(muzzle, "ParticleSystem",
                  Json{{"startColor", color({1.0, 0.9, 0.5})},
                       {"endColor", color({1.0, 0.5, 0.1}, 0.0)},
                       {"startSize", num(0.35)},
                       {"endSize", num(0.1)},
                       {"lifetime", num(0.15)},
                       {"rate", num(0)},
                       {"burst", 6},
                       {"speed", num(3)},
                       {"spread", num(0.2)},
                       {"playOnEnable", false}});
    add_child(s, std::move(muzzle));
    return s;
}

Json tank(const BaseDesc& base, const std::string& id, int n, V2 at, double yaw) {
    Json t = object("Tank" + std::to_string(base.number) + "_" + std::to_string(n), id);
    t["tag"] = base.tag;
    place(t, {at.x, 0.0, at.z});
    turn(t, {0.0, yaw, 0.0});
    // One box for the whole tank, not split by turret. It is 1.9 high and centred at 0.95, so it
    // starts at the ground, where the tank's origin is.
    add_component(t, "BoxCollider",
                  Json{{"isTrigger", true}, {"size", vec3(2.6, 1.9, 3.8)}, {"center", vec3(0, 0.95, 0)}});
    add_component(t, "CharacterHealth", Json{{"health", num(120)}, {"maxHealth", num(120)}});
    add_component(t, "AudioSource", Json{{"spatialBlend", num(1)}});
    add_component(t, "SoundPlayer");
    // Turret and muzzle are both linked by id: the shooter can turn the turret apart from the
    // hull, and the muzzle, a child of the turret, turns with it.
    add_component(t, "BaseShooter",
                  Json{{"range", num(30)},
                       {"damage", num(5)},
                       {"fireInterval", num(2.6)},
                       {"turnSpeed", num(70)},
                       {"aimTolerance", num(6)},
                       {"turret", ref_to(id + "_turret")},
                       {"muzzle", ref_to(id + "_muzzle", "ParticleSystem")},
                       {"shotClip", "explosion"}});
    const Rgb hull = mix(kOlive, base.color, 0.3);
    add_child(t, shape("Hull", "box", {0.0, 0.8, 0.0}, {2.3, 0.8, 3.4}, color(hull)));
    add_child(t, shape("TrackLeft", "box", {-1.25, 0.38, 0.0}, {0.5, 0.76, 3.7}, color({0.2, 0.2, 0.2})));
    add_child(t, shape("TrackRight", "box", {1.25, 0.38, 0.0}, {0.5, 0.76, 3.7}, color({0.2, 0.2, 0.2})));
    Json turret = object("Turret", id + "_turret");
    place(turret, {0.0, 1.5, -0.2});
    add_child(turret, shape("Body", "box", {0.0, 0.0, 0.0}, {1.5, 0.65, 1.8}, color(shade(hull, 0.9))));
    add_child(turret, shape("Stripe", "box", {0.0, 0.1, 0.0}, {1.52, 0.15, 1.82}, color(base.color)));
    Json barrel = shape("Barrel", "cylinder", {0.0, 0.05, 1.9}, {0.22, 1.1, 0.22}, color({0.25, 0.26, 0.22}));
    // Cylinders stand along y, so a quarter turn about x lays the barrel along z. It is 2.2 long
    // around z = 1.9 and ends at 3.0, just short of the muzzle at 3.1.
    turn(barrel, {90.0, 0.0, 0.0});
    add_child(turret, std::move(barrel));
    Json muzzle = object("Muzzle", id + "_muzzle");
    place(muzzle, {0.0, 0.05, 3.1});
    add_component(muzzle, "ParticleSystem",
                  Json{{"startColor", color({1.0, 0.85, 0.4})},
                       {"endColor", color({0.4, 0.4, 0.4}, 0.0)},
                       {"startSize", num(0.9)},
                       {"endSize", num(1.8)},
                       {"lifetime", num(0.4)},
                       {"rate", num(0)},
                       {"burst", 12},
                       {"speed", num(4)},
                       {"spread", num(0.3)},
                       {"playOnEnable", false}});
    add_child(turret, std::move(muzzle));
    // Moved in last, once body, barrel and muzzle hang on it; changes to the local turret after
    // this would not reach the scene.
    add_child(t, std::move(turret));
    return t;
}

} // namespace

// Fills b.occupied as it goes, so it has to run before sections that must keep clear of buildings,
// such as section_soldiers. If one base cannot be built, it sets b.error and returns an empty
// array, dropping the bases already made.
Json section_bases(Build& b) {
    Json roots = Json::array();
    for (const BaseDesc& base : b.desc.bases) {
        Json root = object("Base" + std::to_string(base.number), "base" + std::to_string(base.number));
        // The structures below are placed relative to this point, which is why build() subtracts
        // the base's centre.
        place(root, {base.center.x, 0.0, base.center.z});
        BaseBuilder builder{b, base};
        std::string error;
        if (!builder.build(root, error)) {
            b.error = "level: " + b.desc.file + ": " + error;
            return Json::array();
        }
        roots.push_back(std::move(root));
    }
    return roots;
}

// Soldiers and tanks of the three bases hang under one root that is not moved, so their positions
// are world positions. That differs from the structures, which are relative to their base's root.
Json section_soldiers(Build& b) {
    Json root = object("Soldiers", "soldiers");
    for (const BaseDesc& base : b.desc.bases) {
        const std::string p = "b" + std::to_string(base.number) + "_";
        for (int i = 0; i < base.soldiers; ++i) {
            V2 at = base.center;
            // If 300 tries find no free spot, the last one tried is used, so the number of
            // soldiers matches the description and this section does not fail.
            for (int attempt = 0; attempt < 300; ++attempt) {
                const double a = b.rng.uniform(0.0, 2.0 * kPi);
                const double r = base.radius * b.rng.uniform(0.35, 1.05);
                at = {base.center.x + pmath::sin(a) * r, base.center.z + pmath::cos(a) * r};
                // The large negative road margin switches the road test off, as for the
                // headquarters: soldiers may stand on a road but not in a building or on each
                // other.
                if (!b.blocked(at, 0.8, -1000.0)) {
                    break;
                }
            }
            b.occupied.push_back({at, 0.8});
            // The direction from the centre to the soldier, so the guard looks outward.
            const double yaw = yaw_of({at.x - base.center.x, at.z - base.center.z});
            add_child(root, soldier(base, p + "soldier" + std::to_string(i + 1), i + 1, at, yaw));
        }
        const std::vector<V2> ways = entrances(b, base);
        for (int i = 0; i < base.tanks; ++i) {
            // Used when no road reaches the base: the tanks then gather on the -z side.
            V2 dir{0.0, -1.0};
            if (!ways.empty()) {
                // Deals the tanks out over the roads in turn. With two roads, tanks 0 and 1 take
                // one side of each and tanks 2 and 3 the other.
                dir = ways[static_cast<size_t>(i) % ways.size()];
            }
            // Beside the road just outside the base, turned to face the way in.
            const double side = (i / std::max<size_t>(1, ways.size())) % 2 == 0 ? 1.0 : -1.0;
            const double out = base.radius + 3.0;
            // (dir.z, -dir.x) is the road's direction turned a quarter, so the tank is moved
            // sideways by half the road plus 2. For a base at the origin with radius 20, a road
            // toward +z and a width of 6, the first tank stands at (5, 23) and the second at (-5,
            // 23). No random numbers are drawn, so changing the tank count leaves later draws
            // alone.
            const V2 at{base.center.x + dir.x * out + dir.z * side * (b.desc.map.road_width * 0.5 + 2.0),
                        base.center.z + dir.z * out - dir.x * side * (b.desc.map.road_width * 0.5 + 2.0)};
            add_child(root, tank(base, p + "tank" + std::to_string(i + 1), i + 1, at, yaw_of(dir)));
        }
    }
    return Json::array({std::move(root)});
}

Json section_zones(Build& b) {
    Json roots = Json::array();
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        Json z = object("Zone" + n, "zone" + n);
        place(z, {base.center.x, 0.0, base.center.z});
        add_component(z, "SphereCollider", Json{{"isTrigger", true}, {"radius", num(base.zone.radius)}});
        // BaseIndicator points by id to an object section_indicators makes, so the "indicator"
        // plus number naming must stay the same in both.
        add_component(z, "RedZone",
                      Json{{"msg", base.zone.msg},
                           {"_Regeneration", num(base.zone.regeneration)},
                           {"baseNumber", base.number},
                           {"BaseIndicator", ref_to("indicator" + n)}});
        // Warning posts round the edge, off the roads, so the player sees where the base's ground begins.
        const double r = base.zone.radius;
        // About one post for 9 units of edge, rounded down so the gaps are never smaller: a radius
        // of 30 gives 20 posts, 9.4 apart. A tiny radius gives 0, and the loop that divides by
        // posts is then not entered.
        const int posts = static_cast<int>(2.0 * kPi * r / 9.0);
        const Rgb warn = mix(base.color, {0.9, 0.1, 0.08}, 0.5);
        for (int i = 0; i < posts; ++i) {
            const double a = 2.0 * kPi * i / posts;
            // World position, for the road test alone; the post itself is placed relative to the
            // zone, which already stands at the centre.
            const V2 p{base.center.x + pmath::sin(a) * r, base.center.z + pmath::cos(a) * r};
            if (b.distance_to_roads(p) < b.desc.map.road_width * 0.5 + 1.0) {
                continue;
            }
            Json post = object("Post");
            place(post, {pmath::sin(a) * r, 0.0, pmath::cos(a) * r});
            add_child(post, shape("Pole", "cylinder", {0.0, 0.7, 0.0}, {0.18, 0.7, 0.18},
                                  color({0.92, 0.92, 0.9})));
            add_child(post, shape("Band", "cylinder", {0.0, 1.2, 0.0}, {0.22, 0.18, 0.22}, color(warn)));
            add_child(z, std::move(post));
        }
        roots.push_back(std::move(z));
    }
    return roots;
}

Json section_indicators(Build& b) {
    Json root = object("BaseIndicators");
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        Json ind = object("BaseIndicator" + n, "indicator" + n);
        place(ind, {base.center.x, 0.0, base.center.z});
        Json arrow =
            shape("Arrow", "cone", {0.0, 21.0, 0.0}, {4.0, 5.0, 4.0}, color(base.color), "glow", false);
        // Upside down, so the cone's tip points at the base. It spans 18.5 to 23.5 in height, just
        // above the beam, which ends at 18.
        turn(arrow, {180.0, 0.0, 0.0});
        add_child(ind, std::move(arrow));
        add_child(ind, shape("Beam", "cylinder", {0.0, 9.0, 0.0}, {0.8, 9.0, 0.8}, color(base.color, 0.35),
                             "glow", false));
        add_child(root, std::move(ind));
    }
    return Json::array({std::move(root)});
}

Json section_regrowth(Build& b) {
    Json roots = Json::array();
    // Four entries, matched by the inclusive range(0, 3) that picks from them; change both
    // together.
    const Rgb petals[] = {{0.96, 0.5, 0.7}, {0.98, 0.86, 0.3}, {0.97, 0.97, 0.95}, {0.7, 0.5, 0.95}};
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        Json g = object("Base" + n + "Regrowth", "regrowth" + n);
        // The whole group starts hidden, and because the scenery hangs under it, activating this
        // one object shows it together.
        g["active"] = false;
        place(g, {base.center.x, 0.0, base.center.z});
        // A diameter, reaching 5 beyond the base's radius: a base of radius 20 gets a meadow 50
        // across. Flowers go out to 3 beyond the radius and bushes to 2, so both stay on it.
        const double d = base.radius * 2.0 + 10.0;
        add_child(g, shape("Meadow", "cylinder", {0.0, 0.05, 0.0}, {d, 0.03, d}, color({0.36, 0.66, 0.28}),
                           "standard", false));
        // The amounts grow with the radius, not the area: a radius of 20 gives 36 flowers, 12
        // bushes and 10 trees.
        const int flowers = static_cast<int>(base.radius * 1.8);
        for (int i = 0; i < flowers; ++i) {
            const double a = b.rng.uniform(0.0, 2.0 * kPi);
            // The square root spreads the flowers evenly over the disc, as in find_spot, here with
            // no gap at the centre.
            const double r = (base.radius + 3.0) * std::sqrt(b.rng.uniform(0.0, 1.0));
            const double s = b.rng.uniform(0.35, 0.6);
            add_child(g, shape("Flower", "sphere", {pmath::sin(a) * r, 0.2, pmath::cos(a) * r},
                               {s, s * 0.6, s}, color(petals[b.rng.range(0, 3)]), "standard", false));
        }
        for (int i = 0; i < static_cast<int>(base.radius * 0.6); ++i) {
            const double a = b.rng.uniform(0.0, 2.0 * kPi);
            const double r = (base.radius + 2.0) * std::sqrt(b.rng.uniform(0.0, 1.0));
            const double s = b.rng.uniform(1.2, 2.2);
            // The centre is at 0.3 of the size and the half height is 0.4, so the bush sinks a
            // little into the ground and shows no gap below.
            add_child(g, shape("Bush", "sphere", {pmath::sin(a) * r, s * 0.3, pmath::cos(a) * r},
                               {s, s * 0.8, s}, color(shade(kYoungLeaf, b.rng.uniform(0.7, 0.95)))));
        }
        for (int i = 0; i < static_cast<int>(base.radius * 0.5); ++i) {
            const double a = b.rng.uniform(0.0, 2.0 * kPi);
            const double r = base.radius * std::sqrt(b.rng.uniform(0.05, 1.0));
            // Leaf, size and pine are drawn in separate statements for the reason given in
            // add_trees; folding them into the call would make their order depend on the compiler.
            const Rgb leaf = shade(kYoungLeaf, b.rng.uniform(0.85, 1.1));
            const double size = b.rng.uniform(0.9, 1.3);
            const bool pine = b.rng.chance(0.3);
            Json t = tree_model("Tree", pine, size, leaf);
            place(t, {pmath::sin(a) * r, 0.0, pmath::cos(a) * r});
            add_child(g, std::move(t));
        }
        roots.push_back(std::move(g));
    }
    return roots;
}

} // namespace level_gen
