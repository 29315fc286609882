// Timeline: authored cutscene content as data, named calls at set times and a camera path through keys.
#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <string>
#include <vector>

namespace game {

// Plays one authored track on game time (so a frozen game freezes it too):
// - events: at `eventTimes[i]` seconds, the method `eventMethods[i]` is sent by name to
//   `eventTargets[i]`, or to `target` when that entry is left unset, or to this object when both are;
// - camera: `camera` goes through `cameraPositions[k]` at `cameraTimes[k]`, facing `cameraLookTargets[k]`
//   (world points), interpolated linearly or with ease-in-out between keys.
// Once past its last event and key it stops touching the camera, so whoever takes over after the
// cutscene owns it again.
class Timeline : public engine::Component {
    BB_COMPONENT(Timeline)
public:
    enum class Interpolation { Linear, Smooth };

    static void methods(engine::MethodTable& m);
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_frame() override;

    // Starts the track from its beginning; events at time 0 fire and the camera takes its first key now.
    void play();
    // Stops where it is; nothing more fires until the next play().
    void stop();

    bool is_playing() const { return playing_; }
    // Seconds of game time since play().
    double elapsed() const { return elapsed_; }
    // The last event time or camera key time, whichever is later.
    float duration() const;

    bool play_on_start = true;
    engine::Ref<engine::SceneObject> target;
    std::vector<float> event_times;
    std::vector<std::string> event_methods;
    std::vector<engine::Ref<engine::SceneObject>> event_targets;
    engine::Ref<engine::SceneObject> camera;
    std::vector<float> camera_times;
    std::vector<engine::Vec3> camera_positions;
    std::vector<engine::Vec3> camera_look_targets;
    Interpolation interpolation = Interpolation::Smooth;

private:
    struct Event {
        float time = 0.0f;
        size_t index = 0;
    };
    struct Key {
        float time = 0.0f;
        engine::Vec3 position{0.0f};
        engine::Vec3 look{0.0f};
        bool has_look = false;
    };

    // Checks the authored lists and sorts them by time; mismatched lengths are logged and cut short.
    void prepare();
    void advance_to(double t);
    void fire(const Event& e);
    void place_camera(double t);

    std::vector<Event> events_;
    std::vector<Key> keys_;
    size_t next_event_ = 0;
    double start_time_ = 0.0;
    double elapsed_ = 0.0;
    bool playing_ = false;
    bool camera_done_ = false;
};

} // namespace game
