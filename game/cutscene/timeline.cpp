// Timeline: named calls at authored times and the camera path between authored keys.
#include "game/cutscene/timeline.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// Game time is summed from float frame times, so an event authored at 1.0 can come due a hair late.
constexpr double kTimeSlack = 1e-6;

// In the order of the Interpolation enumerators; the count of 2 passed in visit has to grow with
// this list.
const char* const kInterpolationNames[] = {"Linear", "Smooth"};

// True for a reference nobody set, as opposed to one whose object has been removed since.
bool never_set(const engine::Ref<engine::SceneObject>& r) {
    // An expired weak pointer still shares ownership with its old control block, so it does not
    // compare equivalent to an empty one. Testing expired() would be true for both cases.
    const std::weak_ptr<engine::Object> empty;
    const auto& w = r.weak();
    return !w.owner_before(empty) && !empty.owner_before(w);
}

} // namespace

void Timeline::methods(engine::MethodTable& m) {
    m.add("Play", &Timeline::play);
    m.add("Stop", &Timeline::stop);
}

void Timeline::visit(engine::FieldVisitor& v) {
    v.field("playOnStart", play_on_start);
    v.field("target", target);
    v.field("eventTimes", event_times);
    v.field("eventMethods", event_methods);
    v.field("eventTargets", event_targets);
    v.field("camera", camera);
    v.field("cameraTimes", camera_times);
    v.field("cameraPositions", camera_positions);
    v.field("cameraLookTargets", camera_look_targets);
    v.field_enum("interpolation", interpolation, kInterpolationNames, 2);
}

void Timeline::on_first_frame() {
    if (play_on_start) {
        play();
    }
}

void Timeline::on_frame() {
    if (playing_) {
        advance_to(engine().time().game_time - start_time_);
    }
}

// Also restarts a running track. The lists are read afresh by prepare, and the state is reset
// before advance_to, which does nothing unless playing_ is set.
void Timeline::play() {
    prepare();
    start_time_ = engine().time().game_time;
    elapsed_ = 0.0;
    next_event_ = 0;
    camera_done_ = false;
    playing_ = true;
    advance_to(0.0);
}

void Timeline::stop() {
    playing_ = false;
}

// Reads the sorted copies that prepare builds, so it is 0 before the first play(); back() is the
// latest entry only because of that sorting.
float Timeline::duration() const {
    float d = 0.0f;
    if (!events_.empty()) {
        d = std::max(d, events_.back().time);
    }
    if (!keys_.empty()) {
        d = std::max(d, keys_.back().time);
    }
    return d;
}

void Timeline::prepare() {
    const std::string who = describe();
    size_t n_events = std::min(event_times.size(), event_methods.size());
    if (event_times.size() != event_methods.size()) {
        engine::log_error("timeline: " + who + ": eventTimes has " + std::to_string(event_times.size()) +
                          " entries but eventMethods has " + std::to_string(event_methods.size()) +
                          "; the extra entries are ignored");
    }
    if (event_targets.size() > n_events) {
        engine::log_warning("timeline: " + who + ": eventTargets has more entries than there are events");
    }
    events_.clear();
    for (size_t i = 0; i < n_events; ++i) {
        // A negative time becomes 0 and fires inside play(). The authored index travels along so
        // fire can still find the method and target after sorting: times {2, 1} become (1, index
        // 1), (2, index 0).
        events_.push_back({std::max(0.0f, event_times[i]), i});
    }
    // Authored order breaks ties, so two calls at one moment run as written.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });

    size_t n_keys = std::min(camera_times.size(), camera_positions.size());
    if (camera_times.size() != camera_positions.size()) {
        engine::log_error("timeline: " + who + ": cameraTimes has " + std::to_string(camera_times.size()) +
                          " entries but cameraPositions has " + std::to_string(camera_positions.size()) +
                          "; the extra entries are ignored");
    }
    const bool looks = !camera_look_targets.empty();
    if (looks && camera_look_targets.size() != camera_positions.size()) {
        engine::log_error("timeline: " + who + ": cameraLookTargets has " +
                          std::to_string(camera_look_targets.size()) + " entries but cameraPositions has " +
                          std::to_string(camera_positions.size()) +
                          "; the camera keeps its rotation between keys without one");
    }
    keys_.clear();
    for (size_t k = 0; k < n_keys; ++k) {
        Key key;
        key.time = std::max(0.0f, camera_times[k]);
        key.position = camera_positions[k];
        key.has_look = k < camera_look_targets.size();
        if (key.has_look) {
            key.look = camera_look_targets[k];
        }
        keys_.push_back(key);
    }
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    if (!keys_.empty() && !camera) {
        engine::log_warning("timeline: " + who + ": camera keys are set but no camera object");
    }
}

void Timeline::advance_to(double t) {
    elapsed_ = t;
    // An event may stop or restart this timeline; re-check after each one.
    while (playing_ && next_event_ < events_.size() && events_[next_event_].time <= t + kTimeSlack) {
        // Copied and counted before the call, because a called method may run play(), which
        // rebuilds events_ and resets next_event_.
        const Event e = events_[next_event_++];
        fire(e);
    }
    if (!playing_) {
        return;
    }
    if (!camera_done_) {
        place_camera(t);
    }
    // Both halves must be finished, so a camera path that ends early is released while later
    // events are still waiting. With no events and no keys, play() ends before it returns.
    if (next_event_ >= events_.size() && camera_done_) {
        playing_ = false;
    }
}

// The index points into the authored lists themselves, not copies, so event_methods must not
// shrink while the track plays.
void Timeline::fire(const Event& e) {
    const std::string& method = event_methods[e.index];
    engine::SceneObject* to = object();
    // A target that was set but has since been removed does not fall back to the next choice: the
    // call is dropped with a warning.
    if (e.index < event_targets.size() && !never_set(event_targets[e.index])) {
        to = event_targets[e.index].get();
    } else if (!never_set(target)) {
        to = target.get();
    }
    if (!to) {
        engine::log_warning("timeline: " + describe() + ": the target of event '" + method + "' is gone");
        return;
    }
    to->send_message(method);
}

void Timeline::place_camera(double t) {
    engine::SceneObject* cam = camera.get();
    // A camera removed midway ends the path here, so it cannot keep the timeline playing.
    if (keys_.empty() || !cam) {
        camera_done_ = true;
        return;
    }
    const Key* a = &keys_.front();
    const Key* b = a;
    if (t >= keys_.back().time) {
        a = b = &keys_.back();
        camera_done_ = true;
    } else {
        for (size_t k = 1; k < keys_.size(); ++k) {
            // The strict comparison makes keys sharing a time a cut: with keys at 0, 2, 2 and 4, t
            // = 2 starts from the second of the pair.
            if (t < keys_[k].time) {
                a = &keys_[k - 1];
                b = &keys_[k];
                break;
            }
        }
    }
    float u = 0.0f;
    // Holds the first key until its time comes and avoids dividing by zero when both ends are the
    // same key.
    if (b->time > a->time && t > a->time) {
        u = static_cast<float>((t - a->time) / (b->time - a->time));
        u = std::clamp(u, 0.0f, 1.0f);
        if (interpolation == Interpolation::Smooth) {
            // Eases to rest at every key, not just at the ends of the path: with keys at 2 and 6,
            // t = 3 gives u = 0.25, which becomes 0.15625.
            u = u * u * (3.0f - 2.0f * u);
        }
    }
    cam->set_position(glm::mix(a->position, b->position, u));
    // Without a look point at both ends the rotation is left alone. The point itself is blended,
    // not the angle, and is faced from the position just set.
    if (a->has_look && b->has_look) {
        cam->look_at(glm::mix(a->look, b->look, u));
    }
}

} // namespace game
