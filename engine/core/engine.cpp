// The engine: object lifecycle, the frame loop, scheduling of delayed calls and timed sequences,
// copies of templates and scene loading.
#include "engine/core/engine.h"

#include "engine/core/assert.h"
#include "engine/core/field_ops.h"
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {

// A kept empty list, or a new one when none is kept.
template <class T> std::vector<T> take_list(std::vector<std::vector<T>>& spare) {
    if (spare.empty()) {
        return {};
    }
    std::vector<T> list = std::move(spare.back());
    spare.pop_back();
    return list;
}

// Empties the list (releasing what it holds) and keeps its storage for the next take_list.
template <class T> void give_list(std::vector<std::vector<T>>& spare, std::vector<T>&& list) {
    list.clear();
    spare.push_back(std::move(list));
}

// Game time is a sum of frame times; this absorbs the rounding of that sum so a wait of 0.7 s at
// 60 frames per second ends on frame 42, not 43.
constexpr double kTimeEpsilon = 1e-7;
constexpr int steps_to_cover(float frame, float step) {
    const int n = static_cast<int>(frame / step);
    return static_cast<float>(n) * step < frame ? n + 1 : n;
}
// More fixed steps than this in one frame are dropped, so a long stall cannot snowball; the longest
// frame the game keeps real time through gets all of its steps.
constexpr int kMaxFixedStepsPerFrame = steps_to_cover(Time::kMaxFrameDelta, Time::kFixedDelta);

constexpr size_t kPrefetchAhead = 16;
// The first two cache lines of a component: its vtable pointer, the engine's flags and, in a small
// class, the fields a short every-frame call reads.
inline void prefetch_component(const Component* c) {
    if (c) {
        const char* p = reinterpret_cast<const char*>(c);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
    }
}

// Live engines in the order they were made; the last is the current one.
std::vector<Engine*>& live_engines() {
    static std::vector<Engine*> engines;
    return engines;
}
std::atomic<uint64_t> g_next_object_id{1};

} // namespace

Object::Object() : id_(g_next_object_id.fetch_add(1)) {}

namespace {

// A queue with room for `n` entries from the start, so a level's busiest moment does not grow it.
template <class Heap> Heap reserved_heap(size_t n) {
    typename Heap::container_type storage;
    storage.reserve(n);
    return Heap(typename Heap::value_compare(), std::move(storage));
}

constexpr size_t kReservedQueue = 256;
constexpr uint64_t kReadyRoutineRecords = 64;

} // namespace

Engine::Engine() : app_(std::make_unique<RecordingAppServices>()) {
    invokes_ = reserved_heap<MinHeap<InvokeEntry>>(kReservedQueue);
    resumes_ = reserved_heap<MinHeap<ResumeEntry>>(kReservedQueue);
    delayed_removals_ = reserved_heap<MinHeap<RemovalEntry>>(kReservedQueue);
    spare_routine_nodes_.reserve(kReservedQueue);
    pending_removals_.reserve(kReservedQueue);
    removal_batch_.reserve(kReservedQueue);
    graveyard_.reserve(kReservedQueue);
    removed_roots_.reserve(kReservedQueue);
    parents_with_holes_.reserve(kReservedQueue);
    // A few sequence records made ahead, so the first fights' sequences find one waiting.
    routines_.reserve(kReservedQueue);
    for (uint64_t i = 0; i < kReadyRoutineRecords; ++i) {
        routines_.emplace(i, RoutineRecord());
    }
    for (uint64_t i = 0; i < kReadyRoutineRecords; ++i) {
        spare_routine_nodes_.push_back(routines_.extract(i));
    }
    live_engines().push_back(this);
}

Engine::~Engine() {
    // Sequences first: their frames may hold Refs and strings, never the other way round.
    for (auto& [id, rec] : routines_) {
        if (rec.handle) {
            rec.handle.destroy();
        }
    }
    routines_.clear();
    next_frame_.clear();
    // Objects go the regular way (disabled, then removed) so components can let go of what they
    // registered elsewhere; then the systems, which components may still have used.
    for (auto* list : {&roots_, &built_roots_, &templates_}) {
        auto objs = *list;
        for (auto& o : objs) {
            destroy_now(o.get());
        }
        drop_removed_from_lists();
        list->clear();
    }
    graveyard_.clear();
    while (!systems_.empty()) {
        systems_.pop_back();
    }
    system_index_.clear();
    auto& live = live_engines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Engine* Engine::current() {
    const auto& live = live_engines();
    return live.empty() ? nullptr : live.back();
}

// [SECTION] Objects

void Engine::link_child(SceneObject& parent, std::shared_ptr<SceneObject> child) {
    child->parent_ = &parent;
    SceneObject& c = *child;
    parent.children_.push_back(std::move(child));
    if (parent.in_scene_) {
        adopt(c);
    }
    c.refresh_active(parent.active_in_scene_);
}

SceneObject* Engine::create_object(std::string name, SceneObject* parent) {
    // From a pool, as components are: a large level's objects then cost no heap search to make or free.
    auto obj = std::allocate_shared<SceneObject>(PoolAllocator<SceneObject>(), std::move(name));
    obj->engine_ = this;
    ++object_count_;
    SceneObject* raw = obj.get();
    if (parent) {
        link_child(*parent, std::move(obj));
    } else if (building_) {
        built_roots_.push_back(std::move(obj));
    } else {
        attach_root(std::move(obj));
        raw->refresh_active(true);
    }
    return raw;
}

SceneObject* Engine::create_template(std::string name) {
    auto obj = std::allocate_shared<SceneObject>(PoolAllocator<SceneObject>(), std::move(name));
    obj->engine_ = this;
    SceneObject* raw = obj.get();
    templates_.push_back(std::move(obj));
    return raw;
}

void Engine::attach_root(std::shared_ptr<SceneObject> obj) {
    obj->parent_ = nullptr;
    adopt(*obj);
    roots_.push_back(std::move(obj));
}

void Engine::adopt(SceneObject& obj) {
    obj.engine_ = this;
    if (!obj.in_scene_) {
        obj.in_scene_ = true;
        tag_add(obj);
    }
    for (auto& ch : obj.children_) {
        adopt(*ch);
    }
}

void Engine::tag_add(SceneObject& obj) {
    TagList& list = tags_[obj.tag_];
    obj.tag_slot_ = static_cast<int>(list.objects.size());
    list.objects.push_back(&obj);
}

void Engine::tag_remove(SceneObject& obj) {
    auto it = tags_.find(obj.tag_);
    if (it == tags_.end() || obj.tag_slot_ < 0) {
        return;
    }
    TagList& list = it->second;
    const auto slot = static_cast<size_t>(obj.tag_slot_);
    obj.tag_slot_ = -1;
    if (slot >= list.objects.size() || list.objects[slot] != &obj) {
        return;
    }
    if (slot + 1 == list.objects.size()) {
        list.objects.pop_back();
    } else {
        list.objects[slot] = nullptr;
        ++list.holes;
    }
    if (list.holes > 16 && list.holes * 2 > list.objects.size()) {
        size_t j = 0;
        for (SceneObject* o : list.objects) {
            if (o) {
                o->tag_slot_ = static_cast<int>(j);
                list.objects[j++] = o;
            }
        }
        list.objects.resize(j);
        list.holes = 0;
    }
    while (!list.objects.empty() && !list.objects.back()) {
        list.objects.pop_back();
        --list.holes;
    }
}

void Engine::on_tag_changed(SceneObject& obj, const std::string& old_tag) {
    // The object still sits in the old tag's list under its old slot.
    std::string now = std::move(obj.tag_);
    obj.tag_ = old_tag;
    tag_remove(obj);
    obj.tag_ = std::move(now);
    tag_add(obj);
}

std::vector<SceneObject*> Engine::find_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    find_with_tag(tag, out);
    return out;
}

void Engine::find_with_tag(std::string_view tag, std::vector<SceneObject*>& out) const {
    out.clear();
    auto it = tags_.find(tag);
    if (it == tags_.end()) {
        return;
    }
    for (SceneObject* o : it->second.objects) {
        if (o && o->active_in_scene_) {
            out.push_back(o);
        }
    }
}

size_t Engine::count_with_tag(std::string_view tag) const {
    auto it = tags_.find(tag);
    if (it == tags_.end()) {
        return 0;
    }
    return static_cast<size_t>(std::count_if(it->second.objects.begin(), it->second.objects.end(),
                                             [](const SceneObject* o) { return o && o->active_in_scene_; }));
}

SceneObject* Engine::find_first_with_tag(std::string_view tag) const {
    auto it = tags_.find(tag);
    if (it == tags_.end()) {
        return nullptr;
    }
    for (SceneObject* o : it->second.objects) {
        if (o && o->active_in_scene_) {
            return o;
        }
    }
    return nullptr;
}

namespace {
SceneObject* find_by_name(const std::vector<std::shared_ptr<SceneObject>>& list, std::string_view name) {
    for (const auto& o : list) {
        if (o->active_in_scene() && o->name() == name) {
            return o.get();
        }
    }
    for (const auto& o : list) {
        if (!o->active_in_scene()) {
            continue;
        }
        std::vector<std::shared_ptr<SceneObject>> kids;
        for (size_t i = 0; i < o->child_count(); ++i) {
            kids.push_back(std::static_pointer_cast<SceneObject>(o->child(i)->shared_from_this()));
        }
        if (SceneObject* f = find_by_name(kids, name)) {
            return f;
        }
    }
    return nullptr;
}
} // namespace

SceneObject* Engine::find(std::string_view name_or_path) const {
    size_t slash = name_or_path.find('/');
    if (slash == std::string_view::npos) {
        return find_by_name(roots_, name_or_path);
    }
    std::string_view first = name_or_path.substr(0, slash);
    for (const auto& r : roots_) {
        if (r->name() == first) {
            if (SceneObject* f = r->find_child(name_or_path.substr(slash + 1))) {
                return f;
            }
        }
    }
    return nullptr;
}

// [SECTION] Lifecycle

void Engine::on_activation_changed(SceneObject& obj, bool active) {
    // The components there were when the switch came, by index and held one at a time (a copy of
    // the list would allocate at every switch); one added by a callback activates itself.
    const size_t count = obj.components_.size();
    if (active) {
        for (size_t i = 0; i < count && i < obj.components_.size(); ++i) {
            std::shared_ptr<Component> c = obj.components_[i];
            if (c->removed_) {
                continue;
            }
            if (!c->created_) {
                c->created_ = true;
                c->on_created();
            }
            if (!obj.active_in_scene_) {
                return;
            }
            if (c->enabled_ && !c->removed_) {
                activate_component(*c);
            }
            if (!obj.active_in_scene_) {
                return;
            }
        }
    } else {
        for (size_t i = 0; i < count && i < obj.components_.size(); ++i) {
            std::shared_ptr<Component> c = obj.components_[i];
            deactivate_component(*c);
            // Timed sequences stop for good when their object goes inactive.
            c->stop_all_routines();
        }
    }
}

void Engine::activate_component(Component& c) {
    if (c.active_enabled_ || c.removed_) {
        return;
    }
    c.active_enabled_ = true;
    if (c.wants_frame_) {
        list_add(frame_list_, c.frame_slot_, &c);
    }
    if (c.wants_late_frame_) {
        list_add(late_list_, c.late_slot_, &c);
    }
    if (c.wants_physics_step_) {
        list_add(physics_list_, c.physics_slot_, &c);
    }
    if (!c.first_frame_done_ && c.first_frame_slot_ < 0) {
        list_add(first_frame_list_, c.first_frame_slot_, &c);
    }
    c.on_enabled();
}

void Engine::deactivate_component(Component& c) {
    if (!c.active_enabled_) {
        return;
    }
    c.active_enabled_ = false;
    list_remove(frame_list_, c.frame_slot_, frame_hole_);
    list_remove(late_list_, c.late_slot_, late_hole_);
    list_remove(physics_list_, c.physics_slot_, physics_hole_);
    c.on_disabled();
}

void Engine::list_add(std::vector<Component*>& list, int& slot, Component* c) {
    if (slot >= 0) {
        return;
    }
    slot = static_cast<int>(list.size());
    list.push_back(c);
}

void Engine::list_remove(std::vector<Component*>& list, int& slot, size_t& first_hole) {
    if (slot < 0) {
        return;
    }
    BB_ASSERT(static_cast<size_t>(slot) < list.size(), "a component's dispatch slot lies past its list");
    if (static_cast<size_t>(slot) < list.size()) {
        list[static_cast<size_t>(slot)] = nullptr;
    }
    first_hole = std::min(first_hole, static_cast<size_t>(slot));
    slot = -1;
}

void Engine::compact(std::vector<Component*>& list, int Component::*slot, size_t& first_hole) {
    if (first_hole == kNoHole) {
        return;
    }
    size_t j = std::min(first_hole, list.size());
    for (size_t i = j; i < list.size(); ++i) {
        if (Component* c = list[i]) {
            list[j] = c;
            c->*slot = static_cast<int>(j);
            ++j;
        }
    }
    list.resize(j);
    first_hole = kNoHole;
}

// [SECTION] Copies

std::shared_ptr<SceneObject> Engine::clone_tree(SceneObject& src) {
    // The object from its pool, its lists from theirs and a long name from a removed object's: a warm
    // copy of a template allocates nothing for its objects.
    auto copy = std::allocate_shared<SceneObject>(PoolAllocator<SceneObject>(), std::string());
    copy->name_ = take_string();
    copy->name_.assign(src.name_);
    copy->engine_ = this;
    copy->tag_.assign(src.tag_);
    copy->layer_ = src.layer_;
    copy->active_self_ = src.active_self_;
    copy->local_position_ = src.local_position_;
    copy->local_rotation_ = src.local_rotation_;
    copy->local_scale_ = src.local_scale_;
    ++object_count_;
    copy_map_.emplace_back(&src, copy);
    copy->components_.reserve(src.components_.size());
    for (auto& c : src.components_) {
        std::shared_ptr<Component> cc = c->type().create();
        cc->enabled_ = c->enabled_;
        copy_map_.emplace_back(c.get(), cc);
        copy_pairs_.emplace_back(c.get(), cc.get());
        copy->attach_component(std::move(cc));
    }
    copy->children_.reserve(src.children_.size());
    for (auto& ch : src.children_) {
        if (!ch->alive()) {
            continue;
        }
        auto cc = clone_tree(*ch);
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

SceneObject* Engine::instantiate(SceneObject* original, SceneObject* parent) {
    if (!original || !original->alive()) {
        log_error("instantiate: the template is empty or has been removed");
        return nullptr;
    }
    // The map and pairs are members kept warm; nothing below calls back into game code before they
    // are cleared, so a copy made from a callback finds them empty.
    copy_map_.clear();
    copy_pairs_.clear();
    auto copy = clone_tree(*original);
    std::sort(copy_map_.begin(), copy_map_.end(),
              [](const auto& a, const auto& b) { return std::less<Object*>()(a.first, b.first); });
    const RefRemap remap = [this](const std::shared_ptr<Object>& o) -> std::shared_ptr<Object> {
        auto it =
            std::lower_bound(copy_map_.begin(), copy_map_.end(), o.get(),
                             [](const auto& e, Object* key) { return std::less<Object*>()(e.first, key); });
        return it != copy_map_.end() && it->first == o.get() ? it->second : o;
    };
    for (auto& [src, dst] : copy_pairs_) {
        copy_fields(*src, *dst, remap);
    }
    copy_map_.clear();
    copy_pairs_.clear();
    SceneObject* raw = copy.get();
    if (parent) {
        link_child(*parent, std::move(copy));
    } else if (building_) {
        built_roots_.push_back(std::move(copy));
    } else {
        attach_root(std::move(copy));
        raw->refresh_active(true);
    }
    return raw;
}

SceneObject* Engine::instantiate_at(SceneObject* original, const Vec3& position, const Quat& rotation,
                                    SceneObject* parent) {
    if (!original || !original->alive()) {
        log_error("instantiate: the template is empty or has been removed");
        return nullptr;
    }
    // Place the copy before it joins the scene so its first trigger test sees where it really is.
    const bool was_active = original->active_self_;
    original->active_self_ = false;
    SceneObject* copy = instantiate(original, parent);
    original->active_self_ = was_active;
    if (!copy) {
        return nullptr;
    }
    copy->set_position(position);
    copy->set_rotation(rotation);
    copy->set_active(was_active);
    return copy;
}

// [SECTION] Removal

void Engine::remove(SceneObject* obj, float delay) {
    if (!obj || !obj->alive()) {
        return;
    }
    auto sp = obj->shared_from_this();
    if (delay > 0.0f) {
        delayed_removals_.push({time_.game_time + delay, ++seq_, sp});
    } else {
        pending_removals_.push_back(sp);
    }
}

void Engine::destroy_tree(SceneObject& obj) {
    // Systems are only ever added, so an index loop sees every one even if a handler adds one.
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->on_object_removed(obj);
    }
    std::vector<std::shared_ptr<Component>> comps = take_list(spare_component_lists_);
    comps.assign(obj.components_.begin(), obj.components_.end());
    for (auto& c : comps) {
        if (c->removed_) {
            continue;
        }
        c->removed_ = true;
        c->stop_all_routines();
        if (c->created_) {
            c->on_removed();
        }
        list_remove(frame_list_, c->frame_slot_, frame_hole_);
        list_remove(late_list_, c->late_slot_, late_hole_);
        list_remove(physics_list_, c->physics_slot_, physics_hole_);
        list_remove(first_frame_list_, c->first_frame_slot_, first_frame_hole_);
        c->mark_removed();
    }
    give_list(spare_component_lists_, std::move(comps));
    if (obj.in_scene_) {
        tag_remove(obj);
        obj.in_scene_ = false;
    }
    std::vector<std::shared_ptr<SceneObject>> children = take_list(spare_child_lists_);
    children.assign(obj.children_.begin(), obj.children_.end());
    for (auto& ch : children) {
        if (ch->alive()) {
            destroy_tree(*ch);
        }
    }
    give_list(spare_child_lists_, std::move(children));
    obj.mark_removed();
    if (object_count_ > 0) {
        --object_count_;
    }
}

void Engine::destroy_now(SceneObject* obj) {
    if (!obj || !obj->alive()) {
        return;
    }
    auto keep = std::static_pointer_cast<SceneObject>(obj->shared_from_this());
    // Disable callbacks first, while the hierarchy is still whole.
    obj->removal_pending_ = true;
    obj->refresh_active(obj->parent_ ? obj->parent_->active_in_scene_ : true);
    destroy_tree(*obj);
    // The object stays in its parent's or the root list, dead, until drop_removed_from_lists: erasing
    // it here would cost the length of that list per object.
    if (SceneObject* parent = obj->parent_) {
        if (!parent->children_holes_) {
            parent->children_holes_ = true;
            parents_with_holes_.push_back(parent);
        }
        obj->parent_ = nullptr;
    } else {
        removed_roots_.push_back(obj);
    }
    graveyard_.push_back(std::move(keep));
}

void Engine::drop_removed_from_lists() {
    auto drop_from = [](auto& list, size_t from) {
        list.erase(std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
                                  [](const auto& o) { return !o->alive(); }),
                   list.end());
    };
    // Parents are kept alive by the graveyard until this has run.
    for (SceneObject* p : parents_with_holes_) {
        drop_from(p->children_, 0);
        p->children_holes_ = false;
    }
    parents_with_holes_.clear();
    if (removed_roots_.empty()) {
        return;
    }
    // Objects that come and go (effects, shots) are the newest roots, at the end of the list: finding
    // the first removed one by address from the back spares reading every root object.
    std::sort(removed_roots_.begin(), removed_roots_.end());
    size_t left = removed_roots_.size();
    for (auto* list : {&roots_, &built_roots_, &templates_}) {
        if (left == 0) {
            break;
        }
        size_t from = list->size();
        if (left * 8 >= list->size()) {
            from = 0; // a large share goes: one pass reads them all anyway
        } else {
            size_t found = 0;
            for (size_t i = list->size(); i-- > 0 && found < left;) {
                if (std::binary_search(removed_roots_.begin(), removed_roots_.end(), (*list)[i].get())) {
                    from = i;
                    ++found;
                }
            }
        }
        if (from < list->size()) {
            const size_t before = list->size();
            drop_from(*list, from);
            left -= std::min(left, before - list->size());
        }
    }
    removed_roots_.clear();
}

void Engine::process_removals() {
    while (!delayed_removals_.empty() && delayed_removals_.top().due <= time_.game_time + kTimeEpsilon) {
        pending_removals_.push_back(delayed_removals_.top().target);
        delayed_removals_.pop();
    }
    // on_removed may ask for more removals; they happen in this same pass.
    for (int guard = 0; guard < 64 && !pending_removals_.empty(); ++guard) {
        // Swapped, not moved out, so both lists keep their storage from frame to frame.
        removal_batch_.swap(pending_removals_);
        for (auto& w : removal_batch_) {
            if (auto sp = w.lock()) {
                destroy_now(static_cast<SceneObject*>(sp.get()));
            }
        }
        removal_batch_.clear();
        drop_removed_from_lists();
    }
    for (auto& obj : graveyard_) {
        if (obj.use_count() == 1) {
            recycle(*obj);
        }
    }
    graveyard_.clear();
}

void Engine::recycle(SceneObject& obj) {
    // Only the graveyard holds it, so nobody reads its name again: a long one's storage goes to the
    // copies that follow (the object's lists come from pools of their own).
    for (auto& ch : obj.children_) {
        if (ch.use_count() == 1) {
            recycle(*ch);
        }
    }
    // A short name lives inside the string itself; only a long one's storage is worth keeping.
    if (obj.name_.capacity() > std::string().capacity() && spare_strings_.size() < kMaxSpares) {
        spare_strings_.push_back(std::move(obj.name_));
    }
}

std::string Engine::take_string() {
    if (spare_strings_.empty()) {
        return {};
    }
    std::string s = std::move(spare_strings_.back());
    spare_strings_.pop_back();
    s.clear();
    return s;
}

// [SECTION] Frame

void Engine::set_time_scale(float s) {
    time_.time_scale = std::max(0.0f, s);
}

void Engine::step(float real_dt) {
    if (!(real_dt >= 0.0f)) {
        real_dt = 0.0f;
    }
    clock_held_ = clock_hold_ && clock_hold_();
    time_.unscaled_delta = real_dt;
    time_.delta = clock_held_ ? 0.0f : real_dt * time_.time_scale;
    time_.game_time += time_.delta;
    time_.real_time += real_dt;
    ++time_.frame;

    input_.begin_frame();
    if (input_source_) {
        input_source_(input_, real_dt);
    }
    input_.update_axes(real_dt);
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->on_input();
    }

    run_first_frames();

    fixed_accumulator_ += time_.delta;
    int steps = 0;
    while (fixed_accumulator_ + kTimeEpsilon >= Time::kFixedDelta) {
        fixed_accumulator_ -= Time::kFixedDelta;
        if (++steps > kMaxFixedStepsPerFrame) {
            fixed_accumulator_ = std::fmod(fixed_accumulator_, static_cast<double>(Time::kFixedDelta));
            break;
        }
        compact(physics_list_, &Component::physics_slot_, physics_hole_);
        const size_t n = physics_list_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = physics_list_[i];
            if (c && c->first_frame_done_) {
                c->on_physics_step();
            }
        }
        time_.fixed_time += Time::kFixedDelta;
        for (size_t i = 0; i < systems_.size(); ++i) {
            systems_[i]->on_fixed_step(Time::kFixedDelta);
        }
    }

    compact(frame_list_, &Component::frame_slot_, frame_hole_);
    const size_t n = frame_list_.size();
    Component* const* list = frame_list_.data();
    for (size_t i = 0; i < n; ++i) {
        // Components live apart on the heap: fetching a few calls ahead hides the memory latency,
        // which is most of what a short every-frame call costs.
        if (i + kPrefetchAhead < n) {
            prefetch_component(list[i + kPrefetchAhead]);
        }
        Component* c = list[i];
        if (c && c->first_frame_done_) {
            c->on_frame();
        }
    }

    run_invokes();
    run_routines();

    compact(late_list_, &Component::late_slot_, late_hole_);
    const size_t nl = late_list_.size();
    for (size_t i = 0; i < nl; ++i) {
        Component* c = late_list_[i];
        if (c && c->first_frame_done_) {
            c->on_late_frame();
        }
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->on_late_frame();
    }

    process_removals();
    apply_pending_scene();
}

void Engine::run_first_frames() {
    // First-frame calls may activate more objects; theirs run in the same pass.
    // The batch and the list trade storage, so neither is given up and activating allocates nothing.
    std::vector<Component*> batch = std::move(first_frame_batch_);
    for (int guard = 0; guard < 64 && !first_frame_list_.empty(); ++guard) {
        batch.clear();
        batch.swap(first_frame_list_);
        first_frame_hole_ = kNoHole;
        for (Component* c : batch) {
            if (c) {
                c->first_frame_slot_ = -1;
            }
        }
        for (Component* c : batch) {
            if (!c || c->removed_ || c->first_frame_done_ || !c->active_enabled_) {
                continue;
            }
            c->first_frame_done_ = true;
            c->on_first_frame();
        }
    }
    batch.clear();
    first_frame_batch_ = std::move(batch);
}

void Engine::schedule_invoke(Component& c, const std::string* name, uint32_t epoch, double seconds) {
    InvokeEntry e;
    e.due = time_.game_time + std::max(0.0, seconds);
    e.min_frame = time_.frame + 1;
    e.seq = ++seq_;
    e.target = c.shared_from_this();
    e.name = name;
    e.epoch = epoch;
    invokes_.push(std::move(e));
}

void Engine::run_invokes() {
    later_invokes_.clear();
    while (!invokes_.empty() && invokes_.top().due <= time_.game_time + kTimeEpsilon) {
        InvokeEntry e = invokes_.top();
        invokes_.pop();
        if (e.min_frame > time_.frame) {
            later_invokes_.push_back(std::move(e));
            continue;
        }
        auto sp = e.target.lock();
        if (!sp || !sp->alive()) {
            continue;
        }
        auto* c = static_cast<Component*>(sp.get());
        if (!c->schedule_) {
            continue;
        }
        Component::Schedule::InvokeState* state = c->schedule_->find(e.name);
        if (!state || state->epoch != e.epoch) {
            continue; // cancelled
        }
        if (state->pending > 0) {
            --state->pending;
        }
        c->call_method(*e.name);
    }
    for (auto& e : later_invokes_) {
        invokes_.push(std::move(e));
    }
    later_invokes_.clear();
}

uint64_t Engine::start_routine(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) {
        return 0;
    }
    const uint64_t id = next_routine_id_++;
    h.promise().id = id;
    h.promise().engine = this;
    RoutineRecord rec;
    rec.handle = h;
    if (owner) {
        rec.owner = owner->shared_from_this();
        Component::Schedule& sched = owner->schedule();
        auto& ids = sched.routines;
        // Forget finished ones now and then so a long-lived component's list stays short; pruning
        // only when the list has doubled keeps starts amortised O(1).
        if (ids.size() >= 16 && ids.size() >= 2 * sched.routines_pruned_size) {
            ids.erase(
                std::remove_if(ids.begin(), ids.end(), [this](uint64_t r) { return !routines_.count(r); }),
                ids.end());
            sched.routines_pruned_size = ids.size();
        }
        ids.push_back(id);
    }
    if (spare_routine_nodes_.empty()) {
        routines_.emplace(id, std::move(rec));
    } else {
        auto node = std::move(spare_routine_nodes_.back());
        spare_routine_nodes_.pop_back();
        node.key() = id;
        node.mapped() = std::move(rec);
        routines_.insert(std::move(node));
    }
    resume_routine(id);
    return id;
}

void Engine::resume_routine(uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) {
        return;
    }
    RoutineRecord& rec = it->second;
    if (rec.running) {
        return;
    }
    auto owner = rec.owner.lock();
    if (!owner || !owner->alive()) {
        rec.handle.destroy();
        drop_routine(it);
        return;
    }
    rec.running = true;
    rec.handle.resume();
    // Element references survive rehashing, and nobody erases a running record.
    rec.running = false;
    bool finished = rec.handle.done() || rec.stop_requested;
    if (auto err = rec.handle.promise().error) {
        finished = true;
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        auto* c = dynamic_cast<Component*>(owner.get());
        log_error("routine: " + (c ? c->describe() : std::string("?")) + ": " + what);
    }
    if (finished) {
        rec.handle.destroy();
        drop_routine(routines_.find(id));
    }
}

void Engine::drop_routine(std::unordered_map<uint64_t, RoutineRecord>::iterator it) {
    if (it == routines_.end()) {
        return;
    }
    // The node is kept for the next sequence: they start and end all through a level.
    auto node = routines_.extract(it);
    node.mapped() = RoutineRecord();
    if (spare_routine_nodes_.size() < kMaxSpares) {
        spare_routine_nodes_.push_back(std::move(node));
    }
}

void Engine::stop_routine(uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) {
        return;
    }
    if (it->second.running) {
        it->second.stop_requested = true;
        return;
    }
    it->second.handle.destroy();
    drop_routine(it);
}

bool Engine::routine_running(uint64_t id) const {
    return id != 0 && routines_.count(id) > 0;
}

void Engine::schedule_resume(uint64_t routine_id, double seconds, bool realtime) {
    ResumeEntry e;
    e.due = (realtime ? time_.real_time : time_.game_time) + std::max(0.0, seconds);
    e.min_frame = time_.frame + 1;
    e.seq = ++seq_;
    e.routine = routine_id;
    (realtime ? real_resumes_ : resumes_).push(e);
}

void Engine::schedule_next_frame(uint64_t routine_id) {
    next_frame_.emplace_back(routine_id, time_.frame);
}

void Engine::run_routines() {
    if (!next_frame_.empty()) {
        auto batch = std::move(next_frame_);
        next_frame_.clear();
        for (auto& [id, frame] : batch) {
            if (frame < time_.frame) {
                resume_routine(id);
            } else {
                next_frame_.emplace_back(id, frame);
            }
        }
    }
    auto drain = [this](MinHeap<ResumeEntry>& heap, double now) {
        std::vector<ResumeEntry> later;
        while (!heap.empty() && heap.top().due <= now + kTimeEpsilon) {
            ResumeEntry e = heap.top();
            heap.pop();
            if (e.min_frame > time_.frame) {
                later.push_back(e);
                continue;
            }
            resume_routine(e.routine);
        }
        for (auto& e : later) {
            heap.push(e);
        }
    };
    drain(resumes_, time_.game_time);
    drain(real_resumes_, time_.real_time);
}

void Engine::dispatch_trigger(SceneObject& obj, Collider& other, bool enter) {
    if (!obj.alive() || !obj.active_in_scene_) {
        return;
    }
    // A copy: handlers may add or remove components while it runs.
    std::vector<std::shared_ptr<Component>> comps = take_list(spare_component_lists_);
    comps.assign(obj.components_.begin(), obj.components_.end());
    for (auto& c : comps) {
        if (c->removed_ || !obj.active_in_scene_) {
            continue;
        }
        if (enter) {
            c->on_trigger_enter(other);
        } else {
            c->on_trigger_leave(other);
        }
    }
    give_list(spare_component_lists_, std::move(comps));
}

// [SECTION] Scenes

void Engine::register_scene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

bool Engine::has_scene(const std::string& name) const {
    return scenes_.count(name) > 0;
}

void Engine::load_scene(const std::string& name) {
    pending_scene_ = name;
}

void Engine::apply_pending_scene() {
    if (pending_scene_.empty()) {
        return;
    }
    std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    std::string error;
    if (!load_scene_now(name, error)) {
        scene_load_error_ = error;
    }
}

void Engine::begin_build() {
    building_ = true;
    built_roots_.clear();
}

void Engine::abort_build() {
    building_ = false;
    auto built = std::move(built_roots_);
    built_roots_.clear();
    for (auto& r : built) {
        destroy_now(r.get());
    }
    drop_removed_from_lists();
    graveyard_.clear();
}

void Engine::end_build() {
    building_ = false;
    auto built = std::move(built_roots_);
    built_roots_.clear();
    // Everything joins the scene (and its tag index) before any created call, so created steps can
    // find each other by tag.
    for (auto& r : built) {
        attach_root(r);
    }
    for (auto& r : built) {
        if (r->alive()) {
            r->refresh_active(true);
        }
    }
}

bool Engine::load_scene_now(const std::string& name, std::string& error) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        std::string msg = "scene: no scene named '" + name + "'";
        log_error(msg);
        error = msg;
        return false;
    }
    begin_build();
    std::string msg;
    SceneBuilder builder = it->second;
    if (!builder(*this, msg)) {
        abort_build();
        if (msg.empty()) {
            msg = "scene: " + name + ": could not be built";
        }
        log_error(msg);
        error = msg;
        return false;
    }
    auto built = std::move(built_roots_);
    built_roots_.clear();
    building_ = false;
    prefs_.save_if_changed();
    // The old scene goes in one pass: each root is disabled and torn down, then the root list is
    // filtered once (erasing root by root would be quadratic in a large level).
    auto old = roots_;
    for (auto& r : old) {
        if (!r->survives_ && r->alive()) {
            r->removal_pending_ = true;
            r->refresh_active(true);
            destroy_tree(*r);
        }
    }
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const auto& r) { return !r->alive(); }),
                 roots_.end());
    old.clear();
    graveyard_.clear();
    // Delayed calls and removals of the old scene's objects die with them; the queues skip them.
    scene_name_ = name;
    built_roots_ = std::move(built);
    end_build();
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->on_scene_loaded();
    }
    return true;
}

// [SECTION] Services

void Engine::set_focus(bool focused) {
    if (focused == focused_) {
        return;
    }
    focused_ = focused;
    if (!focused) {
        input_.clear();
        prefs_.save_if_changed();
    }
    auto listeners = focus_listeners_;
    for (auto& fn : listeners) {
        fn(focused);
    }
}

void Engine::release_memory() {
    size_t dropped = 0;
    for (auto& system : systems_) {
        dropped += system->on_low_memory();
    }
    log("engine: low memory, dropped " + std::to_string(dropped) + " pooled or cached item(s)");
}

void Engine::shutdown() {
    prefs_.save_if_changed();
}

} // namespace engine
