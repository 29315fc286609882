// The map: ground, roads, lakes, base grounds, forest, rocks, mountains, clouds and the boundary; also the
// spawn points and the health pickups, which sit on it.
#include "tools/level_gen/level_gen_local.h"

namespace level_gen {

namespace {

// Pine, leaf, rock and mountain are base tones that get a random shade per object; trunk, snow,
// water and sand are used as they stand, and concrete is blended with each base's own colour.
const Rgb kTrunk{0.42, 0.29, 0.18};
const Rgb kPine{0.16, 0.4, 0.2};
const Rgb kLeaf{0.3, 0.55, 0.22};
const Rgb kRock{0.5, 0.5, 0.48};
const Rgb kMountain{0.38, 0.44, 0.36};
const Rgb kSnow{0.95, 0.96, 0.98};
const Rgb kWater{0.2, 0.42, 0.62};
const Rgb kSand{0.78, 0.72, 0.52};
const Rgb kConcrete{0.55, 0.53, 0.5};

// The box is centred midway between a and b with its length along local z, and the yaw then swings
// that axis onto the line from a to b. For a = (0, 0) and b = (0, 20) the centre is (0, 0.03, 10)
// and the length 20. It is 0.06 thick, so its underside rests on the ground at y = 0.
Json road_segment(const std::string& name, V2 a, V2 b, double width, const Rgb& c) {
    const V2 d{b.x - a.x, b.z - a.z};
    const double len = pmath::hypot(d.x, d.z);
    Json seg = shape(name, "box", {(a.x + b.x) * 0.5, 0.03, (a.z + b.z) * 0.5}, {width, 0.06, len}, color(c),
                     "standard", false);
    turn(seg, {0.0, yaw_of(d), 0.0});
    return seg;
}

Json roads(Build& b) {
    const MapDesc& m = b.desc.map;
    Json root = object("Roads");
    // Counts segments across all roads, not per road, so segment names stay unique under the one
    // root.
    int n = 0;
    for (const auto& road : m.roads) {
        // Written as i + 1 < size because size() - 1 would wrap around on an empty road. A road of
        // one point has no segment and gets just its joint.
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            const V2 a = road[i];
            const V2 c = road[i + 1];
            ++n;
            add_child(root, road_segment("Road" + std::to_string(n), a, c, m.road_width, m.road_color));
            // Centre dashes every 7 units, clear of the ends where roads meet.
            const double len = pmath::hypot(c.x - a.x, c.z - a.z);
            const V2 dir{(c.x - a.x) / len, (c.z - a.z) / len};
            // A dash is 2.5 long with a 4.5 gap, and one is laid only if its far end stops short
            // of the last half road width. With width 6 and length 40, dashes start at 6, 13, 20,
            // 27 and 34 (34 + 2.5 is below 37); a segment of 11.5 or less gets none.
            for (double t = m.road_width; t + 2.5 < len - m.road_width * 0.5; t += 7.0) {
                const V2 p{a.x + dir.x * t, a.z + dir.z * t};
                const V2 q{p.x + dir.x * 2.5, p.z + dir.z * 2.5};
                Json dash = road_segment("Line", p, q, 0.28, m.line_color);
                // Overrides the road height that road_segment set: the dash now spans y 0.06 to
                // 0.07, just on top of the road surface at 0.06 instead of inside it.
                dash["position"][1] = num(0.065);
                dash["scale"][1] = num(0.01);
                add_child(root, std::move(dash));
            }
        }
        // Round joints so bends and crossings have no gaps.
        for (const V2& p : road) {
            // Every point gets a disc as wide as the road, the two ends included. Its height
            // differs slightly from the road's so the overlapping tops do not lie in one plane and
            // flicker.
            add_child(root,
                      shape("Joint", "cylinder", {p.x, 0.031, p.z}, {m.road_width, 0.0305, m.road_width},
                            color(m.road_color), "standard", false));
        }
    }
    return root;
}

Json lakes(Build& b) {
    Json root = object("Lakes");
    int n = 0;
    for (const Lake& lake : b.desc.map.lakes) {
        Json l = object("Lake" + std::to_string(++n));
        place(l, {lake.center.x, 0.0, lake.center.z});
        const double d = lake.radius * 2.0;
        // The shore is 4 wider in diameter, which leaves a ring of sand 2 wide around the water.
        // The water is set higher than the sand, otherwise the larger disc would hide it.
        add_child(l, shape("Shore", "cylinder", {0.0, 0.02, 0.0}, {d + 4.0, 0.02, d + 4.0}, color(kSand),
                           "standard", false));
        add_child(
            l, shape("Water", "cylinder", {0.0, 0.05, 0.0}, {d, 0.02, d}, color(kWater), "standard", false));
        add_child(root, std::move(l));
    }
    return root;
}

Json base_grounds(Build& b) {
    Json root = object("BaseGrounds");
    for (const BaseDesc& base : b.desc.bases) {
        // The disc reaches 4 past the base radius: radius 20 gives a diameter of 48. section_map
        // reserves radius + 7, so the scenery's reserved circle is 3 wider than this disc.
        const double d = base.radius * 2.0 + 8.0;
        add_child(root, shape("Base" + std::to_string(base.number) + "Ground", "cylinder",
                              {base.center.x, 0.02, base.center.z}, {d, 0.02, d},
                              color(mix(kConcrete, base.color, 0.12)), "standard", false));
    }
    return root;
}

} // namespace

// A scenery tree standing at its root's position: a pine (stacked cones) or a broadleaf (a ball).
Json tree_model(const std::string& name, bool pine, double size, const Rgb& leaf) {
    Json t = object(name);
    // The scale applies to the whole tree, whose foot is at y = 0, so a tree of any size still
    // stands on the ground. Unscaled, the pine tops out at 3.6 + 0.9 = 4.5 and the broadleaf at
    // 2.9 + 1.2 = 4.1; section_map repeats those two heights for the FadeOccluder, so change them
    // together.
    resize(t, {size, size, size});
    if (pine) {
        add_child(t, shape("Trunk", "cylinder", {0.0, 0.6, 0.0}, {0.35, 0.6, 0.35}, color(kTrunk)));
        add_child(t, shape("Crown", "cone", {0.0, 2.2, 0.0}, {2.2, 2.6, 2.2}, color(leaf)));
        add_child(t, shape("Top", "cone", {0.0, 3.6, 0.0}, {1.5, 1.8, 1.5}, color(shade(leaf, 1.1))));
    } else {
        add_child(t, shape("Trunk", "cylinder", {0.0, 0.9, 0.0}, {0.4, 0.9, 0.4}, color(kTrunk)));
        add_child(t, shape("Crown", "sphere", {0.0, 2.9, 0.0}, {2.8, 2.4, 2.8}, color(leaf)));
    }
    return t;
}

Json section_map(Build& b) {
    // All random placement draws from the shared b.rng in sequence, and a rejected spot uses up
    // draws too. Adding, removing or reordering a draw therefore shifts everything generated after
    // it.
    const MapDesc& m = b.desc.map;
    const double h = m.half_size;
    Json env = object("Environment", "environment");

    // The ground reaches past the boundary so the mountains stand on it.
    Json ground =
        shape("Ground", "box", {0.0, -0.5, 0.0}, {h * 2.0 + 160.0, 1.0, h * 2.0 + 160.0}, color(m.ground));
    add_component(ground, "BoxCollider");
    add_child(env, std::move(ground));
    add_child(env, roads(b));
    add_child(env, lakes(b));
    add_child(env, base_grounds(b));

    // Keep the forest and the rocks off the spawns, the pickups and the bases.
    for (const SpawnDesc& s : b.desc.spawns) {
        b.occupied.push_back({s.position, 9.0});
    }
    for (const PickupDesc& p : b.desc.pickups) {
        b.occupied.push_back({p.position, 4.0});
    }
    // Taken after the spawns and pickups but before the bases. The list is later cut back to this
    // length, so whatever must stay reserved has to be pushed above this line and whatever is
    // temporary below it.
    const size_t kept = b.occupied.size();
    for (const BaseDesc& base : b.desc.bases) {
        b.occupied.push_back({base.center, base.radius + 7.0});
    }

    Json forest = object("Forest");
    // The cap of 40 tries per tree ends the loop on a crowded map, which then simply has fewer
    // trees: 100 wanted trees means at most 4000 spots tried.
    for (int i = 0, placed = 0; placed < m.trees && i < m.trees * 40; ++i) {
        const V2 p{b.rng.uniform(-h, h), b.rng.uniform(-h, h)};
        if (b.blocked(p, 1.6, 1.5)) {
            continue;
        }
        // The reserved radius matches the one tested above and does not grow with the tree. A
        // broadleaf crown at size 1.5 reaches 1.4 * 1.5 = 2.1, so neighbouring crowns can overlap.
        b.occupied.push_back({p, 1.6});
        const bool pine = b.rng.chance(0.55);
        const double size = b.rng.uniform(0.8, 1.5);
        const Rgb leaf = shade(pine ? kPine : kLeaf, b.rng.uniform(0.85, 1.15));
        Json t = tree_model("Tree" + std::to_string(++placed), pine, size, leaf);
        place(t, {p.x, 0.0, p.z});
        turn(t, {0.0, b.rng.uniform(0.0, 360.0), 0.0});
        // Thins out while it stands between the camera and the creature.
        add_component(t, "FadeOccluder",
                      Json{{"radius", num(1.3 * size)}, {"high", num((pine ? 4.5 : 4.1) * size)}});
        add_child(forest, std::move(t));
    }
    add_child(env, std::move(forest));

    Json rocks = object("Rocks");
    for (int i = 0, placed = 0; placed < m.rocks && i < m.rocks * 40; ++i) {
        const V2 p{b.rng.uniform(-h, h), b.rng.uniform(-h, h)};
        // The width is drawn before the test because the space needed depends on it. Depth can be
        // up to 1.2 times the width, so 0.6 of the width covers the longest half-axis.
        const double sx = b.rng.uniform(1.0, 3.2);
        if (b.blocked(p, sx * 0.6, 1.0)) {
            continue;
        }
        b.occupied.push_back({p, sx * 0.6});
        const double sy = sx * b.rng.uniform(0.5, 0.9);
        const double sz = sx * b.rng.uniform(0.7, 1.2);
        // The centre sits at a quarter of the height, which sinks the lowest quarter into the
        // ground. A rock 1.2 high is centred at 0.3 and spans -0.3 to 0.9.
        Json r = shape("Rock" + std::to_string(++placed), "sphere", {p.x, sy * 0.25, p.z}, {sx, sy, sz},
                       color(shade(kRock, b.rng.uniform(0.8, 1.1))));
        turn(r, {0.0, b.rng.uniform(0.0, 360.0), 0.0});
        add_child(rocks, std::move(r));
    }
    add_child(env, std::move(rocks));
    // Spawns and pickups keep their space; the bases are filled next and need theirs.
    b.occupied.resize(kept);

    Json mountains = object("Mountains");
    for (int i = 0; i < m.mountains; ++i) {
        // Mountains share the circle evenly, each shifted by up to 0.3 of a step. With 12 of them
        // the step is 30 degrees and the shift at most 9, so neighbours stay 12 to 48 degrees
        // apart and never swap places.
        const double a = 2.0 * kPi * (i + b.rng.uniform(-0.3, 0.3)) / std::max(1, m.mountains);
        const double r = h + b.rng.uniform(26.0, 48.0);
        const double w = b.rng.uniform(40.0, 70.0);
        const double ht = b.rng.uniform(22.0, 44.0);
        Json mt = object("Mountain" + std::to_string(i + 1));
        // Sine goes to x and cosine to z, so angle 0 points along +z.
        place(mt, {pmath::sin(a) * r, 0.0, pmath::cos(a) * r});
        add_child(mt, shape("Rock", "cone", {0.0, ht * 0.5, 0.0}, {w, ht, w},
                            color(shade(kMountain, b.rng.uniform(0.85, 1.1)))));
        // The cap has the same proportions as the mountain and fills its top 28 percent: at height
        // 30 it is 8.4 tall, centred at 25.8, and runs from 21.6 to the peak.
        add_child(
            mt, shape("Snow", "cone", {0.0, ht * 0.86, 0.0}, {w * 0.28, ht * 0.28, w * 0.28}, color(kSnow)));
        add_child(mountains, std::move(mt));
    }
    add_child(env, std::move(mountains));

    Json clouds = object("Clouds");
    for (int i = 0; i < m.clouds; ++i) {
        Json c = object("Cloud" + std::to_string(i + 1));
        place(c, {b.rng.uniform(-h, h), b.rng.uniform(55.0, 75.0), b.rng.uniform(-h, h)});
        const int puffs = b.rng.range(2, 3);
        for (int k = 0; k < puffs; ++k) {
            // Each puff's size also sets its offset along x, so puffs overlap into one cloud. The
            // first sits at 0; a second of size 20 sits at 12 and reaches back to 2.
            const double s = b.rng.uniform(12.0, 22.0);
            add_child(c, shape("Puff", "sphere",
                               {k * s * 0.6, b.rng.uniform(-1.0, 1.0), b.rng.uniform(-3.0, 3.0)},
                               {s, s * 0.3, s * 0.6}, color({1.0, 1.0, 1.0}, 0.9), "unlit", false));
        }
        add_child(clouds, std::move(c));
    }
    add_child(env, std::move(clouds));

    // Invisible walls keep the creature on the map.
    Json boundary = object("Boundary");
    // The walls are 2 thick and centred 1 outside the map edge, so their inner faces lie exactly
    // on it. The extra 4 in length closes the corners: with h = 100 a wall covers 100 to 102 and
    // runs from -102 to 102.
    const double len = h * 2.0 + 4.0;
    const struct {
        const char* name;
        V3 pos;
        V3 size;
    } walls[] = {{"North", {0.0, 10.0, h + 1.0}, {len, 20.0, 2.0}},
                 {"South", {0.0, 10.0, -h - 1.0}, {len, 20.0, 2.0}},
                 {"East", {h + 1.0, 10.0, 0.0}, {2.0, 20.0, len}},
                 {"West", {-h - 1.0, 10.0, 0.0}, {2.0, 20.0, len}}};
    for (const auto& w : walls) {
        Json wall = object(std::string("Wall") + w.name);
        place(wall, w.pos);
        add_component(wall, "BoxCollider", Json{{"size", vec3(w.size.x, w.size.y, w.size.z)}});
        add_child(boundary, std::move(wall));
    }
    add_child(env, std::move(boundary));
    return Json::array({std::move(env)});
}

Json section_spawns(Build& b) {
    Json root = object("SpawnPoints");
    int n = 0;
    for (const SpawnDesc& s : b.desc.spawns) {
        ++n;
        // The id follows the order of the spawn list, starting at spawn1, so reordering the list
        // changes which point an id names.
        Json p = object("SpawnPoint" + std::to_string(n), "spawn" + std::to_string(n));
        place(p, {s.position.x, 0.1, s.position.z});
        turn(p, {0.0, s.yaw, 0.0});
        // The offset is relative to the root at 0.1, which puts the pad's centre at 0.03, close to
        // the ground.
        add_child(p, shape("Pad", "cylinder", {0.0, -0.07, 0.0}, {7.0, 0.02, 7.0}, color({0.5, 0.47, 0.42}),
                           "standard", false));
        add_child(root, std::move(p));
    }
    return Json::array({std::move(root)});
}

Json section_pickups(Build& b) {
    Json root = object("HealthPickups");
    int n = 0;
    const Rgb green{0.3, 1.0, 0.45};
    for (const PickupDesc& p : b.desc.pickups) {
        ++n;
        // Also the stem of the highlight's id. HealthPicker refers to the highlight by that id
        // before the object is built below, so both strings must stay the same.
        const std::string id = "pickup" + std::to_string(n);
        Json pick = object("HealthPickup" + std::to_string(n), id);
        // The height lets the cross float while the stand, 1.25 lower, ends up at 0.05 near the
        // ground. Change this and the stand's offset together.
        place(pick, {p.position.x, 1.3, p.position.z});
        // The trigger radius is fixed here, while the Distance given to HealthPicker comes from
        // the level description; changing one does not change the other.
        add_component(pick, "SphereCollider", Json{{"isTrigger", true}, {"radius", num(2.2)}});
        add_component(pick, "HealthPicker",
                      Json{{"TpsPlayer", ref_to("creature")},
                           {"particle", ref_to(id + "_highlight")},
                           {"Health", num(p.health)},
                           {"Distance", num(b.desc.pickup_radius)}});
        add_child(pick, shape("CrossUp", "box", {0.0, 0.0, 0.0}, {0.5, 1.6, 0.5}, color(green), "glow"));
        add_child(pick, shape("CrossSide", "box", {0.0, 0.0, 0.0}, {1.6, 0.5, 0.5}, color(green), "glow"));
        add_child(pick, shape("Stand", "cylinder", {0.0, -1.25, 0.0}, {2.4, 0.05, 2.4},
                              color({0.92, 0.94, 0.9}), "standard", false));
        Json glow = object("Highlight", id + "_highlight");
        add_component(glow, "ParticleSystem",
                      Json{{"startColor", color(green, 0.9)},
                           {"endColor", color({0.8, 1.0, 0.8}, 0.0)},
                           {"startSize", num(0.35)},
                           {"endSize", num(0.1)},
                           {"lifetime", num(1.4)},
                           {"rate", num(14)},
                           {"speed", num(1.6)},
                           {"spread", num(0.7)}});
        // The halo hangs under the highlight rather than the pickup, so it belongs to the object
        // HealthPicker is given as its particle.
        add_child(glow, shape("Halo", "sphere", {0.0, 0.0, 0.0}, {3.2, 3.2, 3.2}, color(green, 0.18), "glow",
                              false));
        add_child(pick, std::move(glow));
        add_child(root, std::move(pick));
    }
    return Json::array({std::move(root)});
}

} // namespace level_gen
