// The parts of the in-level interface that follow the map: the minimap with its base markers and the three
// base labels in the bases' colours. The interface fragment places them with {"insert": ...}.
#include "tools/level_gen/level_gen_local.h"

namespace level_gen {

namespace {

// Side of the square minimap in canvas units. The panel, the road layer and the world scale all
// derive from it, while dots and markers keep fixed sizes.
constexpr double kMapSize = 180.0;

// The z member of each V2 carries the vertical UI axis. Both anchors share one point, so `size` is
// the rect's real size whatever its parent measures.
Json rect(V2 anchor, V2 pivot, V2 position, V2 size) {
    return Json{{"type", "RectTransform"},
                {"fields",
                 {{"anchorMin", vec2(anchor.x, anchor.z)},
                  {"anchorMax", vec2(anchor.x, anchor.z)},
                  {"pivot", vec2(pivot.x, pivot.z)},
                  {"anchoredPosition", vec2(position.x, position.z)},
                  {"sizeDelta", vec2(size.x, size.z)}}}};
}

// An empty sprite name leaves the field out. `raycast` writes only the false case and otherwise
// leaves the component's default; the callers here all use false, so the map and labels do not
// catch pointer input.
Json image(const Json& colour, const std::string& sprite, bool raycast = false) {
    Json f{{"color", colour}};
    if (!sprite.empty()) {
        f["sprite"] = sprite;
    }
    if (!raycast) {
        f["raycastTarget"] = false;
    }
    return Json{{"type", "Image"}, {"fields", std::move(f)}};
}

Json text(const std::string& t, double size, const Json& colour, const std::string& alignment) {
    return Json{{"type", "Text"},
                {"fields",
                 {{"text", t},
                  {"fontSize", num(size)},
                  {"color", colour},
                  {"alignment", alignment},
                  {"raycastTarget", false}}}};
}

// Children are drawn in the order they are added: roads first, then base markers, then the
// player's arrow, which therefore stays visible on top of a base.
Json minimap(const Build& b) {
    const double h = b.desc.map.half_size;
    Json map = object("Minimap", "minimap");
    // Below the pause button in the top right corner.
    map["components"].push_back(rect({1.0, 1.0}, {1.0, 1.0}, {-20.0, -118.0}, {kMapSize, kMapSize}));
    map["components"].push_back(image(color({0.08, 0.12, 0.1}, 0.85), "round"));
    // Parallel arrays: the same index holds a base and its marker. The marker ids must match those
    // given to the objects in the second loop over the bases.
    Json targets = Json::array();
    Json markers = Json::array();
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        targets.push_back(ref_to("base" + n));
        markers.push_back(ref_to("minimap_base" + n, "RectTransform"));
    }
    add_component(map, "MapOverlay",
                  Json{{"player", ref_to("creature")},
                       {"playerMarker", ref_to("minimap_player", "RectTransform")},
                       {"markerTargets", std::move(targets)},
                       {"markers", std::move(markers)},
                       {"worldMin", vec2(-h, -h)},
                       {"worldMax", vec2(h, h)}});
    // The roads, drawn as dots along them, so the map reads at a glance.
    const double units = kMapSize / (2.0 * h);
    Json roads = object("Roads");
    roads["components"].push_back(rect({0.5, 0.5}, {0.5, 0.5}, {0.0, 0.0}, {kMapSize, kMapSize}));
    for (const auto& road : b.desc.map.roads) {
        // Written as i + 1 < size because size() - 1 would wrap round for an empty road. A road of
        // a single point draws nothing.
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            const double len = pmath::hypot(road[i + 1].x - road[i].x, road[i + 1].z - road[i].z);
            // Roughly one step per 7 canvas units: a 100 unit stretch at scale 0.6 is 60 long and
            // gets 8 steps, hence 9 dots. The minimum of 2 also keeps the division below from
            // dividing by zero on very short stretches.
            const int dots = std::max(2, static_cast<int>(len * units / 7.0));
            for (int k = 0; k <= dots; ++k) {
                const double t = static_cast<double>(k) / dots;
                const double x = road[i].x + (road[i + 1].x - road[i].x) * t;
                const double z = road[i].z + (road[i + 1].z - road[i].z) * t;
                Json dot = object("Dot");
                // The world origin is the map's centre, so scaled coordinates serve directly as
                // offsets from the centre anchor, with world z pointing up.
                dot["components"].push_back(rect({0.5, 0.5}, {0.5, 0.5}, {x * units, z * units}, {5.0, 5.0}));
                dot["components"].push_back(image(color({0.85, 0.8, 0.62}, 0.7), "circle"));
                add_child(roads, std::move(dot));
            }
        }
    }
    add_child(map, std::move(roads));
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        Json m = object("Base" + n + "Marker", "minimap_base" + n);
        m["components"].push_back(
            rect({0.5, 0.5}, {0.5, 0.5}, {base.center.x * units, base.center.z * units}, {22.0, 22.0}));
        m["components"].push_back(image(color(base.color), "circle"));
        Json label = object("Number");
        label["components"].push_back(rect({0.5, 0.5}, {0.5, 0.5}, {0.0, 0.0}, {22.0, 22.0}));
        label["components"].push_back(text(n, 14, color({1.0, 1.0, 1.0}), "MiddleCenter"));
        add_child(m, std::move(label));
        add_child(map, std::move(m));
    }
    // Starts at the centre; MapOverlay receives its RectTransform as `playerMarker`.
    Json player = object("PlayerMarker", "minimap_player");
    // An arrowhead that turns with the creature.
    player["components"].push_back(rect({0.5, 0.5}, {0.5, 0.5}, {0.0, 0.0}, {14.0, 18.0}));
    player["components"].push_back(image(color({1.0, 1.0, 1.0}), "arrow"));
    add_child(map, std::move(player));
    return map;
}

// The row's width is three badges of 216 plus two gaps of 10, which makes 668.
Json base_labels(const Build& b) {
    Json row = object("BaseLabels");
    row["components"].push_back(rect({0.5, 1.0}, {0.5, 1.0}, {0.0, -14.0}, {668.0, 58.0}));
    for (const BaseDesc& base : b.desc.bases) {
        const std::string n = std::to_string(base.number);
        Json badge = object("Base" + n + "Label");
        // Base 2 sits in the centre and its neighbours at -226 and 226, which is one badge width
        // plus the gap. The layout holds for the numbers 1 to 3.
        badge["components"].push_back(
            rect({0.5, 0.5}, {0.5, 0.5}, {(base.number - 2) * 226.0, 0.0}, {216.0, 54.0}));
        badge["components"].push_back(image(color({0.08, 0.1, 0.13}, 0.78), "button"));
        Json dot = object("Dot");
        dot["components"].push_back(rect({0.0, 0.5}, {0.0, 0.5}, {12.0, 0.0}, {22.0, 22.0}));
        dot["components"].push_back(image(color(base.color), "circle"));
        add_child(badge, std::move(dot));
        Json name = object("Name");
        // Wide enough for the name on one line where the smallest windows raise its size to the canvas's
        // least text size, with "100%" still clear of it.
        name["components"].push_back(rect({0.0, 0.5}, {0.0, 0.5}, {42.0, 0.0}, {96.0, 40.0}));
        name["components"].push_back(text("BASE " + n, 16, color({0.85, 0.88, 0.92}), "MiddleLeft"));
        add_child(badge, std::move(name));
        // The id makes this text addressable from outside the row; "0%" is only its starting
        // value.
        Json percent = object("Percent", "label" + n);
        percent["components"].push_back(rect({1.0, 0.5}, {1.0, 0.5}, {-12.0, 0.0}, {70.0, 40.0}));
        percent["components"].push_back(
            text("0%", 24, color(mix(base.color, {1.0, 1.0, 1.0}, 0.35)), "MiddleRight"));
        add_child(badge, std::move(percent));
        add_child(row, std::move(badge));
    }
    return row;
}

} // namespace

// The keys are the names the interface fragment asks for in its insert entries, so they must
// change on both sides together. Each value is an array, here with one root object.
void interface_inserts(Build& b) {
    b.inserts["minimap"] = Json::array({minimap(b)});
    b.inserts["base_labels"] = Json::array({base_labels(b)});
}

} // namespace level_gen
