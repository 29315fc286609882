// Component behaviour shared by every class: enabling, delayed calls, calls by name, timed sequences.
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {

std::string describe_arg(const Arg& arg) {
    struct V {
        std::string operator()(std::monostate) const { return "no argument"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            char buf[32];
            // %g drops trailing zeros, so 0.5f logs as 0.5 rather than 0.500000; with its six
            // significant digits the text fits easily in 32 characters.
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
            return buf;
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Ref<Object>& r) const { return r ? "an object" : "a removed object"; }
    };
    return std::visit(V{}, arg);
}

namespace detail {

// Each arg_to overload accepts its own type plus a few conversions, and leaves `out` untouched
// when it returns false. Here an int counts as true unless it is 0, while a float or a string is
// refused.
bool arg_to(const Arg& a, bool& out) {
    if (auto* b = std::get_if<bool>(&a)) {
        out = *b;
        return true;
    }
    if (auto* i = std::get_if<int>(&a)) {
        out = *i != 0;
        return true;
    }
    return false;
}

bool arg_to(const Arg& a, int& out) {
    if (auto* i = std::get_if<int>(&a)) {
        out = *i;
        return true;
    }
    if (auto* f = std::get_if<float>(&a)) {
        // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        out = static_cast<int>(*f);
        return true;
    }
    if (auto* b = std::get_if<bool>(&a)) {
        out = *b ? 1 : 0;
        return true;
    }
    return false;
}

// Ints widen to float, but a bool is refused here although the int overload takes one.
bool arg_to(const Arg& a, float& out) {
    if (auto* f = std::get_if<float>(&a)) {
        out = *f;
        return true;
    }
    if (auto* i = std::get_if<int>(&a)) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

bool arg_to(const Arg& a, std::string& out) {
    if (auto* s = std::get_if<std::string>(&a)) {
        out = *s;
        return true;
    }
    return false;
}

// Null comes back both for a reference with no live object and for an argument of another kind.
// convert_arg tells the cases apart afterwards: only an empty argument may pass a null pointer to
// the method.
Object* arg_object(const Arg& a) {
    if (auto* r = std::get_if<Ref<Object>>(&a)) {
        return r->get();
    }
    return nullptr;
}

} // namespace detail

const MethodTable::Fn* MethodTable::find(std::string_view name) const {
    auto it = fns_.find(name);
    return it == fns_.end() ? nullptr : &it->second;
}

// The address matters as much as the text: Schedule::find compares these pointers, so pending
// calls must be looked up with a key obtained here.
const std::string* MethodTable::key(std::string_view name) const {
    auto it = fns_.find(name);
    return it == fns_.end() ? nullptr : &it->first;
}

ComponentRegistry& ComponentRegistry::get() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::add(const ComponentType* type) {
    // emplace leaves an existing entry alone, so the first class keeps the name. Adding the same
    // record again finds an equal pointer and stays silent.
    auto [it, added] = types_.emplace(type->name, type);
    if (!added && it->second != type) {
        log_error("components: two classes registered as '" + type->name + "'; scene files get the first");
    }
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::all() const {
    std::vector<const ComponentType*> out;
    out.reserve(types_.size());
    for (const auto& [name, t] : types_) {
        out.push_back(t);
    }
    // The hash map has no useful order of its own; sorting makes the listing the same on every
    // run.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

Component::~Component() = default;

void Component::set_enabled(bool on) {
    if (enabled_ == on) {
        return;
    }
    // Recorded before the checks below, so a switch made while the object is inactive still
    // sticks; only the engine call is skipped.
    enabled_ = on;
    if (!object_ || !object_->active_in_scene() || removed_) {
        return;
    }
    if (on) {
        object_->engine()->activate_component(*this);
    } else {
        object_->engine()->deactivate_component(*this);
    }
}

// Reached when a class has no override, this runs once and then drops the component from the list.
// An override that calls this base version would take itself off the list too.
void Component::on_frame() {
    wants_frame_ = false;
    if (object_ && object_->engine()) {
        object_->engine()->list_remove(object_->engine()->frame_list_, frame_slot_,
                                       object_->engine()->frame_hole_);
    }
}

void Component::on_late_frame() {
    wants_late_frame_ = false;
    if (object_ && object_->engine()) {
        object_->engine()->list_remove(object_->engine()->late_list_, late_slot_,
                                       object_->engine()->late_hole_);
    }
}

void Component::on_physics_step() {
    wants_physics_step_ = false;
    if (object_ && object_->engine()) {
        object_->engine()->list_remove(object_->engine()->physics_list_, physics_slot_,
                                       object_->engine()->physics_hole_);
    }
}

void Component::on_trigger_enter(Collider&) {}
void Component::on_trigger_leave(Collider&) {}

void Component::invoke(std::string_view name, float seconds) {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e || removed_) {
        return;
    }
    // Checked before schedule() is called, so an unknown name is logged without taking a schedule
    // from the spares.
    if (!type().methods.find(name)) {
        log_error("invoke: " + describe() + " has no method '" + std::string(name) + "' callable by name");
        return;
    }
    const std::string* key = type().methods.key(name);
    Schedule& sched = schedule();
    Schedule::InvokeState* state = sched.find(key);
    if (!state) {
        state = &sched.invokes.emplace_back();
        state->name = key;
    }
    ++state->pending;
    // The queued entry carries the epoch of this moment. Queue a call at epoch 0, cancel it, and
    // queue again: the second carries 1, so the first no longer matches while the second still
    // runs.
    e->schedule_invoke(*this, key, state->epoch, seconds);
}

namespace {

// Emptied schedules with their lists' storage, shared by every engine (components may be let go on
// any thread, so under a lock; it is only taken on a component's first delayed call or sequence).
struct SpareSchedules {
    std::mutex mutex;
    // Held as void* because Schedule is a private type of Component and cannot be named here. Only
    // Schedule pointers may go in, since take() casts them back.
    std::vector<void*> list;
    static constexpr size_t kMax = 1024;
    static constexpr size_t kReady = 64;
    bool warmed = false;
};

SpareSchedules& spare_schedules() {
    // Never destroyed: components held by statics may go after it would.
    static SpareSchedules* spares = [] {
        auto* s = new SpareSchedules;
        // Room for the full cap up front means returning a schedule never has to grow this list.
        s->list.reserve(SpareSchedules::kMax);
        return s;
    }();
    return *spares;
}

} // namespace

Component::Schedule::InvokeState* Component::Schedule::find(const std::string* name) {
    for (InvokeState& s : invokes) {
        // Comparing addresses is enough because every entry's name came from the same class's
        // method table. A null key, from an unknown name, matches nothing.
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

void Component::SchedulePool::operator()(Schedule* s) const {
    // Clearing keeps the vectors' capacity, which is what makes a spare worth reusing, and the
    // next owner starts with no names, epochs or sequence ids from this one.
    s->invokes.clear();
    s->routines.clear();
    s->routines_pruned_size = 0;
    SpareSchedules& spares = spare_schedules();
    std::lock_guard lock(spares.mutex);
    if (spares.list.size() < SpareSchedules::kMax) {
        spares.list.push_back(s);
        return;
    }
    // With 1024 spares already waiting, the schedule is freed instead, which bounds the memory
    // kept after a large scene goes.
    delete s;
}

Component::Schedule* Component::SchedulePool::make() {
    auto* s = new Schedule;
    // A component that starts sequences keeps up to twice the pruning threshold in its list.
    s->routines.reserve(32);
    s->invokes.reserve(4);
    return s;
}

Component::Schedule* Component::SchedulePool::take() {
    SpareSchedules& spares = spare_schedules();
    std::lock_guard lock(spares.mutex);
    // The first take always comes before any return, so the list is empty here and warming leaves
    // exactly 64 spares.
    if (!spares.warmed) {
        // A few made ahead, for the first components that call by name in a fight.
        spares.warmed = true;
        for (size_t i = 0; i < SpareSchedules::kReady; ++i) {
            spares.list.push_back(make());
        }
    }
    if (spares.list.empty()) {
        return make();
    }
    auto* s = static_cast<Schedule*>(spares.list.back());
    spares.list.pop_back();
    return s;
}

Component::Schedule& Component::schedule() {
    if (!schedule_) {
        schedule_.reset(SchedulePool::take());
    }
    return *schedule_;
}

void Component::cancel_invoke(std::string_view name) {
    if (!schedule_) {
        return;
    }
    if (name.empty()) {
        for (auto& state : schedule_->invokes) {
            // The entry stays in the list with its raised epoch. Erasing it would let a later
            // invoke start again at 0 and match a cancelled call still in the queue.
            ++state.epoch;
            state.pending = 0;
        }
        return;
    }
    // An unknown name gives a null key and so no state: cancelling it does nothing and logs
    // nothing.
    if (Schedule::InvokeState* state = schedule_->find(type().methods.key(name))) {
        ++state->epoch;
        state->pending = 0;
    }
}

bool Component::is_invoking(std::string_view name) const {
    if (!schedule_) {
        return false;
    }
    if (name.empty()) {
        for (const auto& state : schedule_->invokes) {
            if (state.pending > 0) {
                return true;
            }
        }
        return false;
    }
    const Schedule::InvokeState* state = schedule_->find(type().methods.key(name));
    return state && state->pending > 0;
}

bool Component::call_method(std::string_view name, const Arg& arg) {
    const MethodTable::Fn* fn = type().methods.find(name);
    if (!fn) {
        log_error("call: " + describe() + " has no method '" + std::string(name) + "' callable by name");
        return false;
    }
    // False means the argument could not be converted, and the method has not run. A method
    // without a parameter ignores whatever argument it is given.
    if (!(*fn)(*this, arg)) {
        log_error("call: " + describe() + "." + std::string(name) + " does not take " + describe_arg(arg));
        return false;
    }
    return true;
}

RoutineHandle Component::start_routine(Routine routine) {
    Engine* e = object_ ? object_->engine() : nullptr;
    // Without an object or engine the caller gets an empty handle and no log line; an inactive
    // object, below, is reported.
    if (!e) {
        return {};
    }
    if (!object_->active_in_scene()) {
        log_error("routine: " + describe() + " cannot start a sequence while its object is inactive");
        return {};
    }
    uint64_t id = e->start_routine(this, std::move(routine));
    return RoutineHandle(e, id);
}

void Component::stop_all_routines() {
    Engine* e = object_ ? object_->engine() : nullptr;
    if (!e || !schedule_ || schedule_->routines.empty()) {
        return;
    }
    std::vector<uint64_t> ids;
    // Swapped out first, so the loop walks a local list that stop_routine cannot change underneath
    // it. Sequences started during the loop land in the member list and are not stopped here.
    ids.swap(schedule_->routines);
    for (uint64_t id : ids) {
        e->stop_routine(id);
    }
    // The list's storage goes back for the next sequences, unless stopping started new ones.
    if (schedule_->routines.empty()) {
        ids.clear();
        schedule_->routines.swap(ids);
    }
}

std::string Component::describe() const {
    return (object_ ? object_->path() : std::string("?")) + " (" + type_name() + ")";
}

} // namespace engine
