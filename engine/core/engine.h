// Engine: owns the running scene, the frame loop, time, delayed calls, timed sequences, copies, scene
// loading, the preference store and the services the game reaches through it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/core/types.h"

#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// A subsystem plugged into the frame loop (physics, UI routing, audio, ...). Created on first use
// through Engine::system<T>(), destroyed with the engine in reverse order.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // After input is polled, before first-frame calls.
    virtual void on_input() {}
    // Once per fixed step, after the physics-step callbacks: simulate and send trigger events.
    virtual void on_fixed_step(float dt) { (void)dt; }
    // After late every-frame calls, before removals.
    virtual void on_late_frame() {}
    // An object (and each object below it) is about to be removed or leave the scene.
    virtual void on_object_removed(SceneObject& obj) { (void)obj; }
    // A scene load replaced the scene.
    virtual void on_scene_loaded() {}
    // The system is short of memory: drop what can be made again on demand; returns how many caches or
    // pooled items went.
    virtual size_t on_low_memory() { return 0; }
};

// Told of every transform change of an object whose watch slot is set (physics keeps its list of
// moved colliders this way instead of visiting every collider each step).
class TransformWatcher {
public:
    virtual ~TransformWatcher() = default;
    virtual void transform_changed(SceneObject& obj) = 0;
};

// The ambient light and fog the renderer uses; the session sets them by quality tier.
struct RenderSettings {
    Color ambient_sky_color{0.5f, 0.55f, 0.6f, 1.0f};
    bool fog = true;
    Color fog_color{0.62f, 0.7f, 0.78f, 1.0f};
    float fog_start_distance = 50.0f;
    float fog_end_distance = 300.0f;
    Vec3 light_direction{-0.4f, -1.0f, -0.3f};
    Color light_color{1.0f, 0.96f, 0.88f, 1.0f};
};

// Builds a scene's objects; false with `error` set when the scene cannot be built.
using SceneBuilder = std::function<bool(Engine&, std::string& error)>;

class Engine;

// The one instance of a component class in an engine's scene, kept by the component itself (the
// health bar, the fragmenter): a second engine in the process has its own, and a removed instance
// reads as none.
template <class T> class SceneInstance : public EngineSystem {
public:
    explicit SceneInstance(Engine&) {}
    Ref<T> instance;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The most recently created engine still alive, or none. Only code that has no engine of its own to
    // ask (the profile's static accessors) uses this; everything else asks its component's engine.
    static Engine* current();
    // Reads as empty once this engine is gone, so handles that outlive it can tell.
    std::weak_ptr<Engine* const> lifetime() const { return lifetime_; }

    // [Objects]
    // A new active object in the running scene (under `parent` when given); its callbacks run at once.
    SceneObject* create_object(std::string name, SceneObject* parent = nullptr);
    // A detached object that never joins the scene: the model for copies.
    SceneObject* create_template(std::string name);
    // Deep-copies `original` into the scene; references inside the copy point at the copies.
    // An empty or removed original gives a logged error and nullptr.
    SceneObject* instantiate(SceneObject* original, SceneObject* parent = nullptr);
    SceneObject* instantiate_at(SceneObject* original, const Vec3& position, const Quat& rotation,
                                SceneObject* parent = nullptr);
    // Removes the object and everything below it at the end of this frame, or `delay` seconds of game
    // time later.
    void remove(SceneObject* obj, float delay = 0.0f);
    // Active objects with exactly this tag, in the order they got it.
    std::vector<SceneObject*> find_with_tag(std::string_view tag) const;
    // The same into `out` (cleared first), so a caller that asks every frame reuses its storage.
    void find_with_tag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* find_first_with_tag(std::string_view tag) const;
    // How many active objects have exactly this tag, without listing them.
    size_t count_with_tag(std::string_view tag) const;
    // An active object by name anywhere in the scene, or by path "Root/Child".
    SceneObject* find(std::string_view name_or_path) const;
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    size_t object_count() const { return object_count_; }

    // [Frame]
    // One frame: input, first-frame calls, fixed steps, every-frame calls, delayed calls, timed
    // sequences, late calls, removals, a pending scene load.
    void step(float real_dt);
    const Time& time() const { return time_; }
    void set_time_scale(float s);
    float time_scale() const { return time_.time_scale; }
    // Asked at the start of every frame: while it says true the world's clock stands still (no game
    // time, no fixed steps, sound paused) but input, the UI and real-time waits go on. A full-screen
    // ad uses it the way a phone's app loses the screen; it leaves the time scale alone.
    void set_clock_hold(std::function<bool()> held) { clock_hold_ = std::move(held); }
    // The world's clock stands still this frame.
    bool clock_held() const { return clock_held_; }

    // [Scenes]
    void register_scene(const std::string& name, SceneBuilder builder);
    bool has_scene(const std::string& name) const;
    // Replaces the scene (all but surviving objects) at the end of this frame.
    void load_scene(const std::string& name);
    // Replaces it now; false with the error logged and returned when it cannot be built (the old
    // scene is then kept).
    bool load_scene_now(const std::string& name, std::string& error);
    const std::string& scene_name() const { return scene_name_; }
    // The message of the last load_scene that failed at the end of a frame (the old scene is then kept
    // whole and running), empty when none; the app shows it or stops. Cleared by clear_scene_load_error.
    const std::string& scene_load_error() const { return scene_load_error_; }
    void clear_scene_load_error() { scene_load_error_.clear(); }
    // Objects created between begin_build and end_build get no callbacks until end_build.
    void begin_build();
    // Activates what was built, in creation order, depth first.
    void end_build();
    // Drops what was built since begin_build, without callbacks.
    void abort_build();

    // [Services]
    PreferenceStore& prefs() { return prefs_; }
    AppServices& app() { return *app_; }
    void set_app_services(std::unique_ptr<AppServices> app) { app_ = std::move(app); }
    RenderSettings& render_settings() { return render_settings_; }
    int quality_level() const { return quality_level_; }
    // Levels 0..3; the renderer clamps what it does not know.
    void set_quality_level(int level) { quality_level_ = level; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    // Called at the start of each frame to fill input (window events, autoplay, replay).
    void set_input_source(std::function<void(Input&, float dt)> source) { input_source_ = std::move(source); }
    // The app is going to the background (or coming back): systems mute, the store is saved.
    void set_focus(bool focused);
    bool focused() const { return focused_; }
    void add_focus_listener(std::function<void(bool)> fn) { focus_listeners_.push_back(std::move(fn)); }
    // The system asks for memory back (a phone's low-memory warning): every system drops what it can
    // rebuild, and one log line says how much went.
    void release_memory();
    // Saves the store if anything in it changed; the app calls it on quit.
    void shutdown();

    template <class S> S& system();
    template <class S> S* find_system() const;
    // One watcher per engine (the physics system); nullptr to stop.
    void set_transform_watcher(TransformWatcher* w) { transform_watcher_ = w; }

    // [Scheduling] used by components and routines
    // `name` is the component's method table key, which outlives the entry.
    void schedule_invoke(Component& c, const std::string* name, uint32_t epoch, double seconds);
    uint64_t start_routine(Component* owner, Routine routine);
    void stop_routine(uint64_t id);
    bool routine_running(uint64_t id) const;
    void schedule_resume(uint64_t routine_id, double seconds, bool realtime);
    void schedule_next_frame(uint64_t routine_id);
    // Sends trigger events to every component of `obj` (called by the physics system).
    void dispatch_trigger(SceneObject& obj, Collider& other, bool enter);

    size_t routine_count() const { return routines_.size(); }
    size_t pending_invoke_count() const { return invokes_.size(); }

private:
    friend class SceneObject;
    friend class Component;

    struct InvokeEntry {
        double due = 0.0;
        uint64_t min_frame = 0;
        uint64_t seq = 0;
        std::weak_ptr<Object> target;
        const std::string* name = nullptr;
        uint32_t epoch = 0;
        bool operator>(const InvokeEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct ResumeEntry {
        double due = 0.0;
        uint64_t min_frame = 0;
        uint64_t seq = 0;
        uint64_t routine = 0;
        bool operator>(const ResumeEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct RemovalEntry {
        double due = 0.0;
        uint64_t seq = 0;
        std::weak_ptr<Object> target;
        bool operator>(const RemovalEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct RoutineRecord {
        Routine::Handle handle;
        std::weak_ptr<Object> owner;
        bool running = false;
        bool stop_requested = false;
    };
    template <class E> using MinHeap = std::priority_queue<E, std::vector<E>, std::greater<E>>;

    // Objects with one tag, in the order they got it. Leaving one leaves a hole (kept order, O(1));
    // the holes are squeezed out once they are half the list.
    struct TagList {
        std::vector<SceneObject*> objects;
        size_t holes = 0;
    };

    void transform_changed(SceneObject& obj) {
        if (transform_watcher_) {
            transform_watcher_->transform_changed(obj);
        }
    }
    void tag_add(SceneObject& obj);
    void tag_remove(SceneObject& obj);
    // Drops removed objects from the child and root lists they were left in (one pass per list, so
    // tearing down a large scene stays linear).
    void drop_removed_from_lists();

    // Lifecycle plumbing, driven by SceneObject.
    void on_activation_changed(SceneObject& obj, bool active);
    void activate_component(Component& c);
    void deactivate_component(Component& c);
    void on_tag_changed(SceneObject& obj, const std::string& old_tag);
    void list_add(std::vector<Component*>& list, int& slot, Component* c);
    void list_remove(std::vector<Component*>& list, int& slot, size_t& first_hole);
    // Closes the holes from the first one on, keeping the order.
    void compact(std::vector<Component*>& list, int Component::*slot, size_t& first_hole);
    void attach_root(std::shared_ptr<SceneObject> obj);
    void adopt(SceneObject& obj);
    void destroy_now(SceneObject* obj);
    void destroy_tree(SceneObject& obj);
    std::shared_ptr<SceneObject> clone_tree(SceneObject& src);
    // Gives a removed object's name (and its children's) to the spares; only for objects nobody else holds.
    void recycle(SceneObject& obj);
    // A kept string with storage, or an empty one.
    std::string take_string();
    void link_child(SceneObject& parent, std::shared_ptr<SceneObject> child);
    void run_first_frames();
    void run_invokes();
    void run_routines();
    void resume_routine(uint64_t id);
    void drop_routine(std::unordered_map<uint64_t, RoutineRecord>::iterator it);
    void process_removals();
    void apply_pending_scene();
    bool build_scene(const std::string& name, std::string& error);

    Time time_;
    std::vector<std::shared_ptr<SceneObject>> roots_;
    size_t object_count_ = 0;
    // Looked up by string_view without building a string.
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TagList, TagHash, std::equal_to<>> tags_;
    // Emptied lists that trigger dispatch and removal copy components and children into (handlers may
    // change the originals), kept so that these copies allocate nothing once warm. A list is taken for
    // the length of one call, so calls inside calls each get their own.
    std::vector<std::vector<std::shared_ptr<Component>>> spare_component_lists_;
    std::vector<std::vector<std::shared_ptr<SceneObject>>> spare_child_lists_;
    // Long names of removed objects, for the copies that follow.
    std::vector<std::string> spare_strings_;
    // Enough for the largest burst of removals a level makes; more would only hold memory.
    static constexpr size_t kMaxSpares = 4096;
    // instantiate's original-to-copy map (sorted before lookups) and component pairs, kept warm.
    std::vector<std::pair<Object*, std::shared_ptr<Object>>> copy_map_;
    std::vector<std::pair<Component*, Component*>> copy_pairs_;
    // run_first_frames' batch, kept between frames.
    std::vector<Component*> first_frame_batch_;
    std::vector<SceneObject*> parents_with_holes_;
    std::vector<SceneObject*> removed_roots_; // still in roots_, built_roots_ or templates_
    TransformWatcher* transform_watcher_ = nullptr;

    std::vector<Component*> frame_list_;
    std::vector<Component*> late_list_;
    std::vector<Component*> physics_list_;
    std::vector<Component*> first_frame_list_;
    // Where each list's first hole is (kNoHole for none): components that drop out soon after they
    // join sit near the end, so closing the holes does not walk the whole list.
    static constexpr size_t kNoHole = SIZE_MAX;
    size_t frame_hole_ = kNoHole;
    size_t late_hole_ = kNoHole;
    size_t physics_hole_ = kNoHole;
    size_t first_frame_hole_ = kNoHole;
    double fixed_accumulator_ = 0.0;

    uint64_t seq_ = 0;
    MinHeap<InvokeEntry> invokes_;
    std::vector<InvokeEntry> later_invokes_; // run_invokes' entries for a later frame, kept warm
    MinHeap<ResumeEntry> resumes_;
    MinHeap<ResumeEntry> real_resumes_;
    // Routine ids waiting for the next frame, with the frame they were queued in.
    std::vector<std::pair<uint64_t, uint64_t>> next_frame_;
    std::unordered_map<uint64_t, RoutineRecord> routines_;
    std::vector<std::unordered_map<uint64_t, RoutineRecord>::node_type> spare_routine_nodes_;
    uint64_t next_routine_id_ = 1;
    MinHeap<RemovalEntry> delayed_removals_;
    std::vector<std::weak_ptr<Object>> pending_removals_;
    std::vector<std::weak_ptr<Object>> removal_batch_;
    std::vector<std::shared_ptr<SceneObject>> graveyard_;

    std::unordered_map<std::string, SceneBuilder> scenes_;
    std::string scene_name_;
    std::string pending_scene_;
    std::string scene_load_error_;
    bool building_ = false;
    std::vector<std::shared_ptr<SceneObject>> built_roots_;
    std::vector<std::shared_ptr<SceneObject>> templates_;

    PreferenceStore prefs_;
    std::unique_ptr<AppServices> app_;
    RenderSettings render_settings_;
    int quality_level_ = 0;
    Random random_;
    Input input_;
    std::function<void(Input&, float)> input_source_;
    std::function<bool()> clock_hold_;
    bool clock_held_ = false;
    bool focused_ = true;
    std::vector<std::function<void(bool)>> focus_listeners_;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> system_index_;
    std::shared_ptr<Engine* const> lifetime_ = std::make_shared<Engine* const>(this);
};

template <class S> S& Engine::system() {
    auto it = system_index_.find(std::type_index(typeid(S)));
    if (it != system_index_.end()) {
        return static_cast<S&>(*it->second);
    }
    auto owned = std::make_unique<S>(*this);
    S& ref = *owned;
    system_index_[std::type_index(typeid(S))] = owned.get();
    systems_.push_back(std::move(owned));
    return ref;
}

template <class S> S* Engine::find_system() const {
    auto it = system_index_.find(std::type_index(typeid(S)));
    return it == system_index_.end() ? nullptr : static_cast<S*>(it->second);
}

} // namespace engine
