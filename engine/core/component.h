// Component: behaviour attached to a scene object, called by the engine at fixed moments; its class
// type record (name, factory, methods callable by name) and the registry scene files build from.
#pragma once

#include "engine/core/block_pool.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Collider;
class Component;

// The argument of a call by name: none, a value, or an object (a button passing itself, a transform).
using Arg = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

// Describes an argument for log lines.
std::string describe_arg(const Arg& arg);

// Methods of one component class callable by name: delayed calls, messages, UI bindings.
class MethodTable {
public:
    // Calls the method; false when the argument does not fit its parameter.
    using Fn = std::function<bool(Component&, const Arg&)>;

    template <class C> void add(const char* name, void (C::*fn)());
    template <class C, class A> void add(const char* name, void (C::*fn)(A));

    const Fn* find(std::string_view name) const;
    // The table's own copy of the name, stable for the table's life, or nullptr when it has none:
    // delayed calls hold this instead of a string of their own.
    const std::string* key(std::string_view name) const;
    bool empty() const { return fns_.empty(); }

private:
    // Looked up by string_view without building a string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Fn, NameHash, std::equal_to<>> fns_;
};

struct ComponentType {
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    MethodTable methods;
};

// The component classes scene files may name, by their file names. Each library lists its classes in
// one registration function (`register_ui_components` and the like); programs and test worlds call
// those before loading a scene, so a class is known by name exactly when its library is linked and
// registered, however the linker treats the archive.
class ComponentRegistry {
public:
    static ComponentRegistry& get();
    // Makes T known under its file name. Registering a class again changes nothing; another class
    // under a name already taken is refused with an error line.
    template <class T> void add() { add(&T::static_type()); }
    void add(const ComponentType* type);
    const ComponentType* find(std::string_view name) const;
    // Every registered class, by name.
    std::vector<const ComponentType*> all() const;

private:
    std::unordered_map<std::string, const ComponentType*> types_;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    virtual const ComponentType& type() const = 0;
    const std::string& type_name() const { return type().name; }

    // The owning object; valid for the component's whole life.
    SceneObject* object() const { return object_; }
    // Every-frame code reaches time and input through this; kept here so the call does not touch
    // the object.
    Engine& engine() const { return *engine_; }

    // The component's own switch (a disabled component gets no every-frame calls).
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, and its object active in the scene.
    bool is_active_and_enabled() const { return active_enabled_; }

    // Editor-set fields, described once: loading, copies, checks and the dump all use this.
    virtual void visit(FieldVisitor&) {}

    // Lifecycle hooks (empty by default).
    virtual void on_created() {}
    virtual void on_enabled() {}
    virtual void on_disabled() {}
    virtual void on_first_frame() {}
    // The defaults of these three take the component off that dispatch list, so classes that do not
    // override them cost nothing per frame.
    virtual void on_frame();
    virtual void on_late_frame();
    virtual void on_physics_step();
    virtual void on_trigger_enter(Collider& other);
    virtual void on_trigger_leave(Collider& other);
    virtual void on_removed() {}

    // Calls the named method after `seconds` of game time (never in this frame).
    void invoke(std::string_view name, float seconds);
    // Cancels pending calls of that name; an empty name cancels all of this component's.
    void cancel_invoke(std::string_view name = {});
    bool is_invoking(std::string_view name) const;
    // Calls the named method now with an argument; an unknown name or a misfit argument is logged.
    bool call_method(std::string_view name, const Arg& arg = {});

    // Starts a timed sequence; it runs to its first wait before this returns.
    RoutineHandle start_routine(Routine routine);
    void stop_all_routines();

    // The first component of type T on this object.
    template <class T> T* get_component() const;

    // "Name (Type)" for log lines.
    std::string describe() const;

private:
    friend class Engine;
    friend class SceneObject;

    // One byte of flags first, where it fits in the padding after Object's own fields: a small
    // component then keeps its every-frame fields in two cache lines with its shared count.
    bool enabled_ : 1 = true;
    bool active_enabled_ : 1 = false;
    bool created_ : 1 = false;
    bool first_frame_done_ : 1 = false;
    bool removed_ : 1 = false;
    bool wants_frame_ : 1 = true;
    bool wants_late_frame_ : 1 = true;
    bool wants_physics_step_ : 1 = true;
    SceneObject* object_ = nullptr;
    Engine* engine_ = nullptr; // the object's engine, copied when the component is attached
    int frame_slot_ = -1;
    int late_slot_ = -1;
    int physics_slot_ = -1;
    int first_frame_slot_ = -1;

    // Delayed calls and timed sequences, kept apart and made on first use: most components never
    // have either, and a small component then fits its every-frame fields in its first cache lines.
    struct Schedule {
        // A cancel bumps the name's epoch so queued entries of older epochs are skipped.
        struct InvokeState {
            const std::string* name = nullptr; // the method table's key
            uint32_t epoch = 0;
            int pending = 0;
        };
        // A few names per component at most: a flat list, kept with its storage when emptied.
        std::vector<InvokeState> invokes;
        InvokeState* find(const std::string* name);
        std::vector<uint64_t> routines;
        size_t routines_pruned_size = 0;
    };
    Schedule& schedule();
    // Schedules of removed components go back to a shared spare list for the components that follow.
    struct SchedulePool {
        void operator()(Schedule* s) const; // the unique_ptr's deleter: back to the spares
        static Schedule* take();
        static Schedule* make();
    };
    std::unique_ptr<Schedule, SchedulePool> schedule_;
};

// Reference-field target for component classes.
template <class T> const RefTarget& ref_target_of() {
    static const RefTarget target{T::type_name_static(), true,
                                  [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }};
    return target;
}
template <> const RefTarget& ref_target_of<SceneObject>();
template <> const RefTarget& ref_target_of<Component>();

namespace detail {

bool arg_to(const Arg& a, bool& out);
bool arg_to(const Arg& a, int& out);
bool arg_to(const Arg& a, float& out);
bool arg_to(const Arg& a, std::string& out);
Object* arg_object(const Arg& a);

template <class A> bool convert_arg(const Arg& a, std::decay_t<A>& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_pointer_t<D>;
        Object* o = arg_object(a);
        out = o ? dynamic_cast<P*>(o) : nullptr;
        return out != nullptr || std::holds_alternative<std::monostate>(a);
    } else {
        return arg_to(a, out);
    }
}

} // namespace detail

template <class C> void MethodTable::add(const char* name, void (C::*fn)()) {
    fns_[name] = [fn](Component& c, const Arg&) {
        (static_cast<C&>(c).*fn)();
        return true;
    };
}

template <class C, class A> void MethodTable::add(const char* name, void (C::*fn)(A)) {
    fns_[name] = [fn](Component& c, const Arg& a) {
        std::decay_t<A> value{};
        if (!detail::convert_arg<A>(a, value)) {
            return false;
        }
        (static_cast<C&>(c).*fn)(value);
        return true;
    };
}

template <class T> ComponentType make_component_type(const char* name) {
    ComponentType t;
    t.name = name;
    // Each class from its own pool: the every-frame walk then reads neighbouring memory.
    t.create = [] {
        return std::static_pointer_cast<Component>(std::allocate_shared<T>(PoolAllocator<T>()));
    };
    if constexpr (requires(MethodTable & m) { T::methods(m); }) {
        T::methods(t.methods);
    }
    return t;
}

} // namespace engine

// Inside a component class: its type record, under the class's own name in scene files.
#define BB_COMPONENT(T) BB_COMPONENT_NAMED(T, #T)

// The same for a class whose scene files know it by another name (`file_name`, a string literal).
#define BB_COMPONENT_NAMED(T, file_name)                                                                     \
public:                                                                                                      \
    static const ::engine::ComponentType& static_type() {                                                    \
        static const ::engine::ComponentType type = ::engine::make_component_type<T>(file_name);             \
        return type;                                                                                         \
    }                                                                                                        \
    const ::engine::ComponentType& type() const override {                                                   \
        return static_type();                                                                                \
    }                                                                                                        \
    static constexpr const char* type_name_static() {                                                        \
        return file_name;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:
