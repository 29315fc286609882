// The cutscenes: the intro over the three bases, a heal cutscene per base and the final one over the freed
// valley. Each is an inactive object with a timeline flying its own camera, its effects and a caption; the
// director settings and timeline events are written when the description asks for directors.
#include "tools/level_gen/level_gen_local.h"

namespace level_gen {

namespace {

// The sky and fog colour every camera clears to, so the horizon has no seam.
const Rgb kSky{0.62, 0.7, 0.78};

// The intro branch of a director runs 0.5 s, its start time, 10 s, 1 s, 0.2 s.
double intro_branch_length(double start_time) {
    // The fixed phases add up to 11.7 s, so a start time of 2 gives 13.7 s. intro() and heal()
    // both time their last camera key by this sum, so a phase changed here also moves the end of
    // those flights.
    return 0.5 + start_time + 10.0 + 1.0 + 0.2;
}

// One stop of a camera flight: `time` is in seconds from the start of the timeline, `position` is
// where the camera stands and `look` the point it faces, both in world coordinates.
struct Key {
    double time;
    V3 position;
    V3 look;
};

// The id must equal the one given to timeline() for the same cutscene, because the timeline knows
// its camera only by that reference.
Json camera_object(const std::string& id) {
    Json cam = object("Camera", id);
    add_component(cam, "Camera",
                  Json{{"fieldOfView", num(52)}, {"farClip", num(900)}, {"clearColor", color(kSky)}});
    add_component(cam, "AudioListener");
    return cam;
}

// The id must equal the one given to director_fields(), which refers to the AudioSource on this
// object. The source is written disabled, so activating the cutscene's root does not start it.
Json music_object(const std::string& id, const std::string& clip) {
    Json m = object("Music", id);
    // The director switches the source on; enabling it starts the cutscene's loop, which ducks the
    // level's music until the cutscene is gone.
    add_component(m, "AudioSource", Json{{"clip", clip}, {"loop", true}, {"playOnEnable", true}}, false);
    return m;
}

// V2 names its second member z, as it mostly holds ground positions; here that member carries the
// vertical UI axis. Both anchors get the same point, so the rect does not stretch with the screen
// and `size` is its full size.
Json ui_rect(V2 anchor, V2 pivot, V2 position, V2 size) {
    return Json{{"type", "RectTransform"},
                {"fields",
                 {{"anchorMin", vec2(anchor.x, anchor.z)},
                  {"anchorMax", vec2(anchor.x, anchor.z)},
                  {"pivot", vec2(pivot.x, pivot.z)},
                  {"anchoredPosition", vec2(position.x, position.z)},
                  {"sizeDelta", vec2(size.x, size.z)}}}};
}

// `y` serves as anchor and pivot at once: 1 pins the bar to the top edge and 0 to the bottom, and
// in both cases its 64 units grow inwards. The anchors span the full width, so a size delta of 0
// in x means exactly as wide as the canvas.
Json letterbox_bar(const std::string& name, double y) {
    Json bar = object(name);
    bar["components"].push_back(Json{{"type", "RectTransform"},
                                     {"fields",
                                      {{"anchorMin", vec2(0, y)},
                                       {"anchorMax", vec2(1, y)},
                                       {"pivot", vec2(0.5, y)},
                                       {"sizeDelta", vec2(0, 64)}}}});
    add_component(bar, "Image", Json{{"color", color({0.0, 0.0, 0.0})}, {"raycastTarget", false}});
    return bar;
}

// Black bars and a caption that types itself out when the cutscene starts.
Json caption_canvas(const std::string& caption, const std::string& title = {}) {
    Json canvas = object("CaptionCanvas");
    add_component(canvas, "Canvas",
                  Json{{"scaleMode", "ScaleWithScreenSize"},
                       {"referenceResolution", vec2(1280, 720)},
                       {"sortOrder", 3},
                       {"minTextPixels", num(12)}});
    // The bars go in before the texts, since later siblings are drawn over earlier ones.
    add_child(canvas, letterbox_bar("BarTop", 1.0));
    add_child(canvas, letterbox_bar("BarBottom", 0.0));
    // Only the intro passes a title; for the heal and final cutscenes the default empty string
    // leaves the object out.
    if (!title.empty()) {
        Json t = object("Title");
        // The pivot is the top edge, so the title starts 96 units below the top of the screen, 32
        // clear of the 64 unit bar.
        t["components"].push_back(ui_rect({0.5, 1.0}, {0.5, 1.0}, {0.0, -96.0}, {900.0, 90.0}));
        add_component(t, "Text",
                      Json{{"text", title},
                           {"fontSize", num(72)},
                           {"color", color({1.0, 0.86, 0.4})},
                           {"alignment", "MiddleCenter"},
                           {"raycastTarget", false}});
        add_child(canvas, std::move(t));
    }
    Json c = object("Caption");
    // The pivot is the bottom edge, so the caption sits 78 units up, 14 above the lower bar. Make
    // the bars taller and this offset has to grow with them.
    c["components"].push_back(ui_rect({0.5, 0.0}, {0.5, 0.0}, {0.0, 78.0}, {1160.0, 48.0}));
    add_component(c, "Text",
                  Json{{"text", caption},
                       {"fontSize", num(28)},
                       {"color", color({1.0, 1.0, 1.0})},
                       {"alignment", "MiddleCenter"},
                       {"raycastTarget", false}});
    add_component(c, "TW_Regular", Json{{"timeOut", num(0.05)}, {"pointer", 3}});
    add_child(canvas, std::move(c));
    return canvas;
}

// The end colour's alpha is fixed at 0, so each effect fades out over its lifetime. The numbers
// after the colours are positional and share one type, so a swapped pair compiles without
// complaint. A rate of 0 is used for effects without a steady stream, as in the final wave.
Json particles(const Rgb& start, double start_alpha, const Rgb& end, double size, double end_size,
               double life, double rate, double speed, double spread, double gravity) {
    return Json{{"startColor", color(start, start_alpha)},
                {"endColor", color(end, 0.0)},
                {"startSize", num(size)},
                {"endSize", num(end_size)},
                {"lifetime", num(life)},
                {"rate", num(rate)},
                {"speed", num(speed)},
                {"spread", num(spread)},
                {"gravity", num(gravity)}};
}

// An effect the director (or the timeline's events) switches on: off until then, its animator off too.
Json effect(const std::string& name, const std::string& id, V3 at, Json particle_fields, bool animator) {
    // With `animator` set, the name is also the name of the animation controller, so renaming such
    // an effect changes the controller it asks for. The id is what the director's fields refer to.
    Json e = object(name, id);
    e["active"] = false;
    place(e, at);
    if (animator) {
        add_component(e, "Animator", Json{{"controller", name}}, false);
    }
    add_component(e, "ParticleSystem", std::move(particle_fields));
    return e;
}

// Splits the keys into three parallel arrays in which one index describes one stop. The keys are
// neither sorted nor checked, so callers pass them with rising times.
Json timeline(const std::string& camera_id, const std::vector<Key>& keys) {
    Json times = Json::array();
    Json positions = Json::array();
    Json looks = Json::array();
    for (const Key& k : keys) {
        times.push_back(num(k.time));
        positions.push_back(vec3(k.position.x, k.position.y, k.position.z));
        looks.push_back(vec3(k.look.x, k.look.y, k.look.z));
    }
    return Json{{"camera", ref_to(camera_id)},
                {"cameraTimes", std::move(times)},
                {"cameraPositions", std::move(positions)},
                {"cameraLookTargets", std::move(looks)},
                {"interpolation", "Smooth"}};
}

// The ids are fixed and follow the base numbers 1 to 3.
Json base_indicators() {
    return Json::array({ref_to("indicator1"), ref_to("indicator2"), ref_to("indicator3")});
}

// What every director of this scene shares: the player's objects it hides and shows, the fade and music.
Json director_fields(double start_time, const std::string& music_id) {
    // Each caller adds the fields of its own branch to this set before attaching it as
    // StartCutscene. The music is referred to by its component and not by its object, as it is the
    // AudioSource that is disabled at first.
    return Json{{"FadePanel", ref_to("fade_panel")},  {"TpsPlayer", ref_to("creature")},
                {"TpsCamera", ref_to("main_camera")}, {"TpsControl", ref_to("play_control")},
                {"StartTime", num(start_time)},       {"MusicAudio", ref_to(music_id, "AudioSource")},
                {"BaseIndicators", base_indicators()}};
}

// An orbit of `keys` + 1 keys round `center` at `radius`, from `from_angle` through `sweep` radians.
std::vector<Key> orbit(V3 center, double radius, double height_from, double height_to, double from_angle,
                       double sweep, double length, int keys) {
    std::vector<Key> out;
    // Both ends are included, so 8 steps give 9 stops, the first at time 0 and the last exactly at
    // `length`. `keys` is a divisor and must be above zero.
    for (int i = 0; i <= keys; ++i) {
        const double t = static_cast<double>(i) / keys;
        // Sine feeds x and cosine feeds z, so angle 0 lies towards +z and a quarter turn towards
        // +x. The callers' atan2(x, z) follows the same convention; swapping its arguments would
        // start the flight on the wrong side.
        const double a = from_angle + sweep * t;
        const double h = height_from + (height_to - height_from) * t;
        out.push_back(
            {length * t, {center.x + pmath::sin(a) * radius, h, center.z + pmath::cos(a) * radius}, center});
    }
    return out;
}

// A vector of almost no length yields +z instead of a division by zero, which covers a spawn point
// lying right on a base's centre. Otherwise {3, 4} becomes {0.6, 0.8}.
V2 unit(V2 d) {
    const double len = pmath::hypot(d.x, d.z);
    return len > 1e-9 ? V2{d.x / len, d.z / len} : V2{0.0, 1.0};
}

// The middle of the three bases: what the final cutscene circles.
V2 valley(const Build& b) {
    V2 mid;
    for (const BaseDesc& base : b.desc.bases) {
        // Dividing by a constant 3 makes this the average only for exactly three bases. The sums
        // also rely on a new V2 starting at zero.
        mid.x += base.center.x / 3.0;
        mid.z += base.center.z / 3.0;
    }
    return mid;
}

// Needs at least one spawn point and three bases, which it reads by index. The references in the
// director and skip fields are plain ids, matched by the children added at the end.
Json intro(Build& b) {
    const auto& bases = b.desc.bases;
    const auto& cut = b.desc.cutscenes;
    const double end = intro_branch_length(cut.intro_start_time);
    const double h = b.desc.map.half_size;
    const SpawnDesc& spawn = b.desc.spawns[0];
    const V2 mid = valley(b);
    // Direction from the middle of the bases to the first spawn point. The opening shot stands
    // along it, half the map's size plus 10 from the middle: 110 units out for a half size of 100.
    const V2 home = unit({spawn.position.x - mid.x, spawn.position.z - mid.z});
    // The description gives yaw in degrees. Yaw 0 faces +z and yaw 90 faces +x, as the sine goes
    // to x.
    const double yaw = spawn.yaw * kPi / 180.0;
    const V2 facing{pmath::sin(yaw), pmath::cos(yaw)};
    // Each base seen from the side the creature comes from, a little off the straight line.
    auto over = [&](const BaseDesc& base, double side) {
        // `u` points from the base to the spawn point, and (u.z, -u.x) is the same vector turned
        // by a right angle, which `side` mixes in. For u = (0, 1) and side 0.5 the offset is (0.5,
        // 1) times `reach`, so the camera shifts sideways and stands about 12 % further out than
        // with side 0.
        const V2 u = unit({spawn.position.x - base.center.x, spawn.position.z - base.center.z});
        // Keeps the camera 22 units or more outside the base's edge: a radius of 20 gives 42 from
        // the centre.
        const double reach = base.radius + 22.0;
        return V3{base.center.x + (u.x + u.z * side) * reach, 24.0,
                  base.center.z + (u.z - u.x * side) * reach};
    };
    auto at = [](const BaseDesc& base) { return V3{base.center.x, 3.0, base.center.z}; };
    // High over the creature's end of the map, past each base, then down behind the spawn point.
    const V3 behind{spawn.position.x - facing.x * 18.0, 9.0, spawn.position.z - facing.z * 18.0};
    // Both closing keys look at this point, so the view holds its target while the camera moves 3
    // units in and 1 down.
    const V3 ahead{spawn.position.x + facing.x * 12.0, 3.0, spawn.position.z + facing.z * 12.0};
    const V3 closer{spawn.position.x - facing.x * 15.0, 8.0, spawn.position.z - facing.z * 15.0};
    // The stops over the bases have fixed times, while the last two count back from the end. With
    // a start time of 2 they fall at 12.5 and 13.7 s, so a longer start time stretches only the
    // leg from the last base to the spawn point.
    const std::vector<Key> keys = {
        {0.0, {mid.x + home.x * (h + 10.0), 62.0, mid.z + home.z * (h + 10.0)}, {mid.x, 0.0, mid.z}},
        {3.0, over(bases[0], 0.5), at(bases[0])},
        {6.5, over(bases[1], -0.5), at(bases[1])},
        {9.5, over(bases[2], 0.0), at(bases[2])},
        {end - 1.2, behind, ahead},
        {end, closer, ahead},
    };
    Json root = object("IntroCutscene", "intro_cutscene");
    // The camera, music and caption are children of this root and stay off with it until something
    // activates it.
    root["active"] = false;
    add_component(root, "Timeline", timeline("intro_camera", keys));
    if (cut.directors) {
        Json f = director_fields(cut.intro_start_time, "intro_music");
        f["isTovWork"] = false;
        add_component(root, "StartCutscene", std::move(f));
    }
    // The skip component refers to the StartCutscene on the same root, so it may be written only
    // when that one is.
    if (cut.directors) {
        add_component(root, "IntroSkip",
                      Json{{"Director", ref_to("intro_cutscene", "StartCutscene")},
                           {"HintCanvas", ref_to("intro_caption")}});
    }
    add_child(root, camera_object("intro_camera"));
    add_child(root, music_object("intro_music", "music_intro"));
    Json caption = caption_canvas(cut.intro_caption, "BASEBREAKER");
    // caption_canvas() sets no id, and IntroSkip finds its hint canvas by this one.
    caption["id"] = "intro_caption";
    add_child(root, std::move(caption));
    return root;
}

// Called once per base. The base's number goes into the prefix `p`, which keeps the ids of the
// cameras, music and effects apart between the three cutscenes; the same prefix builds the objects
// and the references to them.
Json heal(Build& b, const BaseDesc& base) {
    const auto& cut = b.desc.cutscenes;
    const std::string n = std::to_string(base.number);
    const std::string p = "heal" + n + "_";
    const double end = intro_branch_length(cut.heal_start_time);
    const V3 center{base.center.x, 2.0, base.center.z};
    // Start on the side facing the middle of the map, where the creature usually comes from.
    const double from = pmath::atan2(-base.center.x, -base.center.z);
    // The path covers 288 degrees in eight steps of 36, climbing from 11 to 17, so it stops short
    // of closing the circle. It ends together with the director's branch.
    const std::vector<Key> keys = orbit(center, base.radius + 16.0, 11.0, 17.0, from, 1.6 * kPi, end, 8);

    Json root = object("Base" + n + "HealCutscene", "heal_cutscene" + n);
    root["active"] = false;
    Json tl = timeline(p + "camera", keys);
    if (cut.directors) {
        // The three entry points of the effects, as the cutscene's animation events.
        tl["eventTimes"] = Json::array({num(1.0), num(3.5), num(6.5)});
        tl["eventMethods"] = Json::array({"EnableAir", "EnableLeafEffect", "EnableButterflyEffect"});
    }
    add_component(root, "Timeline", std::move(tl));
    if (cut.directors) {
        Json f = director_fields(cut.heal_start_time, p + "music");
        // Unlike the effects below, the regrowth object is not a child of this root; it is found
        // by id alone, so that id must keep the base's number as its suffix.
        f["MyBaseTree"] = ref_to("regrowth" + n);
        f["AirEffect"] = ref_to(p + "air");
        f["LeafEffect_1"] = ref_to(p + "leaf1");
        f["LeafEffect_2"] = ref_to(p + "leaf2");
        f["ButterflyEffect"] = ref_to(p + "butterfly");
        f["isTovWork"] = false;
        add_component(root, "StartCutscene", std::move(f));
    }
    add_child(root, camera_object(p + "camera"));
    add_child(root, music_object(p + "music", "music_heal"));
    // The same centre at ground level; `center` above is raised by 2 because it is the point the
    // camera looks at.
    const V3 c{base.center.x, 0.0, base.center.z};
    add_child(root,
              effect("AirEffect", p + "air", {c.x, 4.0, c.z},
                     particles({0.85, 0.95, 1.0}, 0.5, {1.0, 1.0, 1.0}, 1.6, 3.4, 3.0, 34, 5.0, 1.0, 0.0),
                     true));
    add_child(root,
              effect("LeafEffect1", p + "leaf1", {c.x - 3.0, 6.0, c.z},
                     particles({0.45, 0.85, 0.3}, 1.0, {0.3, 0.6, 0.2}, 0.5, 0.3, 3.5, 36, 5.5, 0.9, 0.6),
                     true));
    add_child(root,
              effect("LeafEffect2", p + "leaf2", {c.x + 3.0, 6.0, c.z},
                     particles({0.78, 0.86, 0.25}, 1.0, {0.55, 0.7, 0.2}, 0.45, 0.3, 3.5, 30, 5.0, 0.9, 0.6),
                     true));
    add_child(root,
              effect("ButterflyEffect", p + "butterfly", {c.x, 2.5, c.z},
                     particles({1.0, 0.6, 0.8}, 1.0, {1.0, 0.9, 0.4}, 0.5, 0.35, 4.0, 16, 1.6, 1.0, -0.15),
                     false));
    // Base numbers start at 1 and the captions at index 0, so base 1 takes entry 0. Each base
    // number needs a caption of its own.
    add_child(root, caption_canvas(cut.heal_captions[static_cast<size_t>(base.number - 1)]));
    return root;
}

Json final_cutscene(Build& b) {
    const auto& bases = b.desc.bases;
    const auto& cut = b.desc.cutscenes;
    const V2 mid = valley(b);
    // Ends up as the distance from the middle to the farthest base centre. It sizes both the
    // camera's orbit and the meadow, so bases set further apart widen the two together.
    double spread = 0.0;
    for (const BaseDesc& base : bases) {
        spread = std::max(spread, pmath::hypot(base.center.x - mid.x, base.center.z - mid.z));
    }
    // The completion branch calls the session's completion 6.3 s after it starts.
    const V2 spawn = b.desc.spawns[0].position;
    // Begins the orbit on the side of the first spawn point, seen from the middle of the bases.
    const double from = pmath::atan2(spawn.x - mid.x, spawn.z - mid.z);
    // For a spread of 60 the radius is 52. The camera sinks from 28 to 17 over 126 degrees, and
    // the 6.6 s outlast the completion call by 0.3 s, so the picture is still moving when it
    // comes.
    const std::vector<Key> keys =
        orbit({mid.x, 9.0, mid.z}, spread * 0.5 + 22.0, 28.0, 17.0, from, 0.7 * kPi, 6.6, 4);

    Json root = object("FinalCutscene", "final_cutscene");
    root["active"] = false;
    add_component(root, "Timeline", timeline("final_camera", keys));
    if (cut.directors) {
        // The final cutscene has no start time of its own, so 0 is passed and its length does not
        // come from intro_branch_length().
        Json f = director_fields(0.0, "final_music");
        f["Wave"] = ref_to("final_wave");
        f["GrassEffect"] = ref_to("final_grass");
        f["FirefliesEffect"] = ref_to("final_fireflies");
        f["Tree"] = ref_to("final_tree");
        f["ButterflyEffect"] = ref_to("final_butterfly");
        // The giant tree grows in through the dissolve effect.
        f["disperseScript"] = ref_to("final_tree", "DissolveEffect");
        f["count"] = 0;
        // From here to `audioClip` each field is an array with a single entry, and index 0 in all
        // of them belongs to the sparkles. The arrays should keep the same length.
        f["effects"] = Json::array({ref_to("final_sparkles")});
        f["executionInterval"] = Json::array({num(0.05)});
        f["maxPartilceMultiplier"] = Json::array({num(1)});
        f["fadingMode"] = Json::array({"inByCutoff"});
        f["fadingDelay"] = Json::array({num(0)});
        f["fadingDuration"] = Json::array({num(2.5)});
        f["outInDuration"] = Json::array({num(2)});
        f["materialSubstitute"] = Json::array({"dissolve"});
        f["audioClip"] = Json::array({"pickup"});
        f["isTovWork"] = false;
        add_component(root, "StartCutscene", std::move(f));
    }
    add_child(root, camera_object("final_camera"));
    add_child(root, music_object("final_music", "music_final"));

    Json wave = object("Wave", "final_wave");
    wave["active"] = false;
    place(wave, {mid.x, 0.0, mid.z});
    add_component(wave, "ParticleSystem",
                  particles({0.6, 1.0, 0.9}, 0.9, {0.4, 0.9, 1.0}, 2.0, 4.0, 1.6, 0, 16.0, 1.0, 0.0));
    // particles() has no burst argument and the rate above is 0, so the burst is written into the
    // finished component. back() finds it only while the ParticleSystem is the last component
    // added.
    wave["components"].back()["fields"]["burst"] = 140;
    add_child(wave, shape("Ring", "cylinder", {0.0, 0.3, 0.0}, {70.0, 0.03, 70.0},
                          color({0.6, 1.0, 0.9}, 0.22), "glow", false));
    add_child(root, std::move(wave));

    Json grass = object("GrassEffect", "final_grass");
    grass["active"] = false;
    place(grass, {mid.x, 0.0, mid.z});
    // The meadow reaches 30 units past the farthest base centre. It is doubled below because the
    // shape takes a full width: a spread of 60 gives a disc 180 across.
    const double reach = spread + 30.0;
    add_child(grass, shape("Meadow", "cylinder", {0.0, 0.07, 0.0}, {reach * 2.0, 0.03, reach * 2.0},
                           color({0.3, 0.6, 0.24}), "standard", false));
    // Tufts and flowers all over it, so the freed valley is more than a green disc.
    const Rgb petals[] = {{0.96, 0.5, 0.7}, {0.98, 0.86, 0.3}, {0.97, 0.97, 0.95}, {0.7, 0.5, 0.95}};
    // Every third pass makes a flower, which gives 30 flowers and 60 tufts. Either branch draws
    // four random values from the generator held in Build, so adding or dropping a draw shifts
    // whatever is drawn from it afterwards.
    for (int i = 0; i < 90; ++i) {
        const double a = b.rng.uniform(0.0, 2.0 * kPi);
        // The square root spreads the plants evenly over the area; a plain uniform radius would
        // crowd them at the centre. The limit of 0.95 keeps them within about 97 % of the meadow's
        // radius.
        const double r = reach * std::sqrt(b.rng.uniform(0.0, 0.95));
        // Relative to the grass object, which already stands in the middle of the bases, so `mid`
        // is not added again.
        const V3 at{pmath::sin(a) * r, 0.0, pmath::cos(a) * r};
        if (i % 3 == 0) {
            const double s = b.rng.uniform(0.4, 0.7);
            add_child(grass, shape("Flower", "sphere", {at.x, 0.25, at.z}, {s, s * 0.6, s},
                                   color(petals[b.rng.range(0, 3)]), "standard", false));
        } else {
            const double h = b.rng.uniform(0.8, 1.6);
            add_child(grass,
                      shape("Tuft", "cone", {at.x, h * 0.5, at.z}, {0.6, h, 0.6},
                            color(shade({0.36, 0.7, 0.28}, b.rng.uniform(0.85, 1.15))), "standard", false));
        }
    }
    add_child(root, std::move(grass));

    add_child(root,
              effect("FirefliesEffect", "final_fireflies", {mid.x, 3.0, mid.z},
                     particles({1.0, 0.95, 0.45}, 1.0, {0.9, 1.0, 0.5}, 0.35, 0.2, 5.0, 40, 2.0, 1.0, -0.05),
                     false));
    add_child(root,
              effect("ButterflyEffect", "final_butterfly", {mid.x, 5.0, mid.z},
                     particles({1.0, 0.6, 0.8}, 1.0, {0.6, 0.8, 1.0}, 0.6, 0.4, 5.0, 24, 2.2, 1.0, -0.1),
                     false));

    Json tree = object("GiantTree", "final_tree");
    tree["active"] = false;
    place(tree, {mid.x, 0.0, mid.z});
    add_component(tree, "AudioSource");
    // Written disabled; the director gets it through `disperseScript`. The targets are the ids
    // given to the trunk and crowns below, so a further crown needs an entry here as well.
    add_component(tree, "DissolveEffect",
                  Json{{"targets", Json::array({ref_to("final_tree_trunk"), ref_to("final_tree_crown1"),
                                                ref_to("final_tree_crown2"), ref_to("final_tree_crown3")})}},
                  false);
    Json trunk = shape("Trunk", "cylinder", {0.0, 7.0, 0.0}, {3.0, 7.0, 3.0}, color({0.45, 0.31, 0.19}));
    trunk["id"] = "final_tree_trunk";
    add_child(tree, std::move(trunk));
    const struct {
        V3 at;
        V3 size;
    } crowns[] = {{{0.0, 17.0, 0.0}, {16.0, 12.0, 16.0}},
                  {{4.5, 20.0, 2.0}, {11.0, 9.0, 11.0}},
                  {{-4.0, 19.5, -3.0}, {10.0, 8.0, 10.0}}};
    int k = 0;
    for (const auto& c : crowns) {
        // `k` is still the old count here and rises only in the next line, so the crowns get
        // brightness 1.0, 1.06 and 1.12 while their ids run from 1 to 3.
        Json crown = shape("Crown", "sphere", c.at, c.size, color(shade({0.32, 0.66, 0.26}, 1.0 + 0.06 * k)));
        crown["id"] = "final_tree_crown" + std::to_string(++k);
        add_child(tree, std::move(crown));
    }
    add_child(root, std::move(tree));

    // The rate is 0 and no burst is set, so these fields give no steady stream; the object is
    // handed to the director through `effects`.
    Json sparkles =
        effect("FinalSparkles", "final_sparkles", {mid.x, 0.0, mid.z},
               particles({0.7, 1.0, 0.5}, 1.0, {1.0, 0.9, 0.4}, 0.4, 0.1, 1.2, 0, 3.0, 1.0, -0.2), false);
    add_child(root, std::move(sparkles));
    add_child(root, caption_canvas(cut.final_caption));
    return root;
}

} // namespace

// Returns the roots in the order intro, one heal per base, final. The Build cannot be const,
// because the final cutscene draws from its random generator.
Json section_cutscenes(Build& b) {
    Json roots = Json::array();
    roots.push_back(intro(b));
    for (const BaseDesc& base : b.desc.bases) {
        roots.push_back(heal(b, base));
    }
    roots.push_back(final_cutscene(b));
    return roots;
}

} // namespace level_gen
