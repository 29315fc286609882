// Field copies, required-reference checks and the dump, all driven by the components' visit functions.
#include "engine/core/field_ops.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <forward_list>
#include <sstream>
#include <type_traits>

namespace engine {

// Visits components' fields with a different visitor for each job: copying, checking or printing.
// A copy takes two visits: the first lists where each source field lives, and the second walks the
// destination and takes entries from that list by position. Both visits must therefore meet the
// same fields in the same order, and the source must stay unchanged between them. References go
// through the caller's remap on the way. The check and the dump need one visit each, and both
// treat a reference to a removed object as unset.
template <> const RefTarget& ref_target_of<SceneObject>() {
    static const RefTarget target{"SceneObject", false,
                                  [](Object* o) { return dynamic_cast<SceneObject*>(o) != nullptr; }};
    return target;
}

// The cast accepts every class derived from Component, so a reference declared with this base type
// can hold any component.
template <> const RefTarget& ref_target_of<Component>() {
    static const RefTarget target{"Component", true,
                                  [](Object* o) { return dynamic_cast<Component*>(o) != nullptr; }};
    return target;
}

namespace {

// Where one source field lives, and what it is: copies read the source in place, so recording a
// component's fields copies no value and builds no string.
enum class FieldKind : uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Color,
    IntList,
    FloatList,
    StringList,
    Vec3List,
    Ref,
    RefList
};

// `kind` decides which member counts: `value` for small types, `list` for RefList, `ptr` for the
// rest. The pointers are borrowed from the source component or the Recorder, so an entry must not
// be read after the copy that made it.
struct SourceField {
    FieldKind kind = FieldKind::Bool;
    // Small values are held here: visit functions pass some through temporaries (enumerations).
    alignas(16) unsigned char value[16] = {};
    void* ptr = nullptr; // strings, lists and references, read in place
    RefListSlot list;    // for RefList
};

// Recorder and Applier both test this constant, so a value is read back from where it was put. The
// limit of 16 is the size of SourceField::value; raise both together. A std::string is not
// trivially copyable, so it goes through `ptr` whatever its size.
template <class T> constexpr bool kHeldByValue = std::is_trivially_copyable_v<T> && sizeof(T) <= 16;

// Left without a body on purpose of the build: a field type with no specialization below cannot be
// built into a copy, rather than being recorded under a wrong kind.
template <class T> constexpr FieldKind kind_of();
template <> constexpr FieldKind kind_of<bool>() {
    return FieldKind::Bool;
}
template <> constexpr FieldKind kind_of<int>() {
    return FieldKind::Int;
}
template <> constexpr FieldKind kind_of<float>() {
    return FieldKind::Float;
}
template <> constexpr FieldKind kind_of<std::string>() {
    return FieldKind::String;
}
template <> constexpr FieldKind kind_of<Vec2>() {
    return FieldKind::Vec2;
}
template <> constexpr FieldKind kind_of<Vec3>() {
    return FieldKind::Vec3;
}
template <> constexpr FieldKind kind_of<Vec4>() {
    return FieldKind::Vec4;
}
template <> constexpr FieldKind kind_of<Color>() {
    return FieldKind::Color;
}
template <> constexpr FieldKind kind_of<std::vector<int>>() {
    return FieldKind::IntList;
}
template <> constexpr FieldKind kind_of<std::vector<float>>() {
    return FieldKind::FloatList;
}
template <> constexpr FieldKind kind_of<std::vector<std::string>>() {
    return FieldKind::StringList;
}
template <> constexpr FieldKind kind_of<std::vector<Vec3>>() {
    return FieldKind::Vec3List;
}

// Visits the source, in order.
class Recorder final : public FieldVisitor {
public:
    explicit Recorder(std::vector<SourceField>& fields) : fields_(fields) {}
    void field(const char*, bool& v) override { add(v); }
    void field(const char*, int& v) override { add(v); }
    void field(const char*, float& v) override { add(v); }
    void field(const char*, std::string& v) override { add(v); }
    void field(const char*, Vec2& v) override { add(v); }
    void field(const char*, Vec3& v) override { add(v); }
    void field(const char*, Vec4& v) override { add(v); }
    void field(const char*, Color& v) override { add(v); }
    void field(const char*, std::vector<int>& v) override { add(v); }
    void field(const char*, std::vector<float>& v) override { add(v); }
    void field(const char*, std::vector<std::string>& v) override { add(v); }
    void field(const char*, std::vector<Vec3>& v) override { add(v); }
    // Recorded as a plain Int, the same kind Applier::enum_field asks for. The number is copied at
    // once because `v` may be a temporary.
    void enum_field(const char*, int& v, const EnumNames&) override { add(v); }
    // Enumeration lists are visited through a temporary list of ints, which is gone by the time the
    // destination is visited: that one value is held here.
    void enum_list_field(const char*, std::vector<int>& v, const EnumNames&) override {
        // push_front makes the new copy the front element, so the address recorded next is that of
        // the kept list and not of `v`.
        enum_lists_.push_front(v);
        add(enum_lists_.front());
    }
    void ref_field(const char*, RefSlot s, Need) override {
        SourceField& f = fields_.emplace_back();
        // Only the slot's address is noted; the reference itself is locked later, when the
        // destination is visited.
        f.kind = FieldKind::Ref;
        f.ptr = s.ptr;
    }
    void ref_list_field(const char*, RefListSlot s, Need) override {
        SourceField& f = fields_.emplace_back();
        f.kind = FieldKind::RefList;
        f.list = s;
    }
    using FieldVisitor::field;

private:
    // The static type of `v` picks both the kind and the storage, so recording needs no switch at
    // run time.
    template <class T> void add(T& v) {
        SourceField& f = fields_.emplace_back();
        f.kind = kind_of<T>();
        if constexpr (kHeldByValue<T>) {
            std::memcpy(f.value, &v, sizeof(T));
        } else {
            // `v` must outlive the destination's visit, which holds for a component's own members
            // but not for temporaries.
            f.ptr = &v;
        }
    }
    std::vector<SourceField>& fields_;
    // Keeps the addresses of earlier lists as more are added, and allocates nothing unused.
    std::forward_list<std::vector<int>> enum_lists_;
};

// Visits the destination in the same order and assigns.
class Applier final : public FieldVisitor {
public:
    Applier(const std::vector<SourceField>& fields, const RefRemap& remap) : fields_(fields), remap_(remap) {}

    void field(const char*, bool& v) override { take(v); }
    void field(const char*, int& v) override { take(v); }
    void field(const char*, float& v) override { take(v); }
    void field(const char*, std::string& v) override { take(v); }
    void field(const char*, Vec2& v) override { take(v); }
    void field(const char*, Vec3& v) override { take(v); }
    void field(const char*, Vec4& v) override { take(v); }
    void field(const char*, Color& v) override { take(v); }
    void field(const char*, std::vector<int>& v) override { take(v); }
    void field(const char*, std::vector<float>& v) override { take(v); }
    void field(const char*, std::vector<std::string>& v) override { take(v); }
    void field(const char*, std::vector<Vec3>& v) override { take(v); }
    void enum_field(const char*, int& v, const EnumNames&) override { take(v); }
    void ref_field(const char*, RefSlot s, Need) override {
        // On a mismatch the destination keeps the reference it had.
        if (const SourceField* f = next(FieldKind::Ref)) {
            *s.ptr = map(*static_cast<std::weak_ptr<Object>*>(f->ptr));
        }
    }
    void ref_list_field(const char*, RefListSlot s, Need) override {
        const SourceField* f = next(FieldKind::RefList);
        if (!f) {
            return;
        }
        // The destination ends with exactly the source's length, whatever it held before. Expired
        // entries keep their place: [A, expired, C] becomes [copy of A, empty, copy of C], so
        // indexes still agree with the source.
        const size_t n = f->list.size(f->list.list);
        s.resize(s.list, n);
        for (size_t i = 0; i < n; ++i) {
            *s.at(s.list, i) = map(*f->list.at(f->list.list, i));
        }
    }
    using FieldVisitor::field;

private:
    // Both sides are the same class, so the order matches; a mismatch means a visit function that
    // branches on state, which we refuse to follow.
    const SourceField* next(FieldKind kind) {
        // Gives nullptr when the list has run out or the kind differs, and callers then leave
        // their field alone. Names are not compared, only position and kind.
        const SourceField* f =
            next_ < fields_.size() && fields_[next_].kind == kind ? &fields_[next_] : nullptr;
        // Advances on a mismatch too, so one differing field does not shift the rest. With Int,
        // Float, String recorded and Int, Bool, String visited, the Bool is left as it was and the
        // String still takes entry 2.
        ++next_;
        return f;
    }
    template <class T> void take(T& out) {
        if (const SourceField* f = next(kind_of<T>())) {
            if constexpr (kHeldByValue<T>) {
                std::memcpy(&out, f->value, sizeof(T));
            } else if (const T& in = *static_cast<const T*>(f->ptr); &in != &out) {
                out = in;
            }
        }
    }
    // An expired reference becomes empty without calling remap, so remap is never handed a null
    // pointer. A removed object that something still holds does reach it.
    std::weak_ptr<Object> map(const std::weak_ptr<Object>& w) {
        auto sp = w.lock();
        if (!sp) {
            return {};
        }
        // The result is stored as a weak reference, so something else must own the replacement or
        // the field soon reads as empty.
        return remap_(sp);
    }
    const std::vector<SourceField>& fields_;
    const RefRemap& remap_;
    size_t next_ = 0;
};

// Overrides just the two reference callbacks and collects names in visiting order.
class RequiredChecker final : public NullFieldVisitor {
public:
    std::vector<std::string> missing;
    void ref_field(const char* name, RefSlot s, Need need) override {
        if (need == Need::Required && !live(*s.ptr)) {
            missing.emplace_back(name);
        }
    }
    void ref_list_field(const char* name, RefListSlot s, Need need) override {
        if (need != Need::Required) {
            return;
        }
        // Elements are checked one by one, so an empty required list reports nothing. If only the
        // second of three is gone, the entry is the field's name followed by "[1]".
        size_t n = s.size(s.list);
        for (size_t i = 0; i < n; ++i) {
            if (!live(*s.at(s.list, i))) {
                missing.push_back(std::string(name) + "[" + std::to_string(i) + "]");
            }
        }
    }
    using NullFieldVisitor::field;

private:
    // Locking is not enough: a removed object can still be held by someone, so alive() is asked as
    // well.
    static bool live(const std::weak_ptr<Object>& w) {
        auto sp = w.lock();
        return sp && sp->alive();
    }
};

// %g keeps six significant digits and drops trailing zeros: 1.0 gives "1", 0.5 gives "0.5",
// 1234567 gives "1.23457e+06". The text is for reading, not for restoring exact values.
std::string fmt_float(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

class Dumper final : public FieldVisitor {
public:
    Dumper(const std::string& indent, std::string& out) : indent_(indent), out_(out) {}
    void field(const char* n, bool& v) override { line(n, v ? "true" : "false"); }
    void field(const char* n, int& v) override { line(n, std::to_string(v)); }
    void field(const char* n, float& v) override { line(n, fmt_float(v)); }
    // The quotes make an empty string visible and set text apart from numbers.
    void field(const char* n, std::string& v) override { line(n, "\"" + v + "\""); }
    void field(const char* n, Vec2& v) override {
        line(n, "(" + fmt_float(v.x) + ", " + fmt_float(v.y) + ")");
    }
    void field(const char* n, Vec3& v) override { line(n, vec3(v)); }
    void field(const char* n, Vec4& v) override {
        line(n, "(" + fmt_float(v.x) + ", " + fmt_float(v.y) + ", " + fmt_float(v.z) + ", " + fmt_float(v.w) +
                    ")");
    }
    void field(const char* n, Color& v) override {
        line(n, "rgba(" + fmt_float(v.r) + ", " + fmt_float(v.g) + ", " + fmt_float(v.b) + ", " +
                    fmt_float(v.a) + ")");
    }
    void field(const char* n, std::vector<int>& v) override {
        list(n, v, [](int x) { return std::to_string(x); });
    }
    void field(const char* n, std::vector<float>& v) override { list(n, v, fmt_float); }
    void field(const char* n, std::vector<std::string>& v) override {
        list(n, v, [](const std::string& s) { return "\"" + s + "\""; });
    }
    void field(const char* n, std::vector<Vec3>& v) override { list(n, v, vec3); }
    void enum_field(const char* n, int& v, const EnumNames& names) override {
        // The range check keeps an unknown value from indexing past the names. With three names, 1
        // prints names[1], while 7 and -1 print as numbers.
        line(n, v >= 0 && v < names.count ? names.names[v] : std::to_string(v));
    }
    void enum_list_field(const char* n, std::vector<int>& v, const EnumNames& names) override {
        list(n, v,
             [&names](int x) { return x >= 0 && x < names.count ? names.names[x] : std::to_string(x); });
    }
    void ref_field(const char* n, RefSlot s, Need) override { line(n, describe_ref(*s.ptr)); }
    void ref_list_field(const char* n, RefListSlot s, Need) override {
        std::string text = "[";
        size_t count = s.size(s.list);
        for (size_t i = 0; i < count; ++i) {
            text += (i ? ", " : "") + describe_ref(*s.at(s.list, i));
        }
        line(n, text + "]");
    }
    using FieldVisitor::field;

private:
    static std::string vec3(const Vec3& v) {
        return "(" + fmt_float(v.x) + ", " + fmt_float(v.y) + ", " + fmt_float(v.z) + ")";
    }
    // `f` must return a std::string, since the separator before it is a bare literal. An empty
    // list prints "[]".
    template <class T, class F> void list(const char* n, const std::vector<T>& v, F f) {
        std::string text = "[";
        for (size_t i = 0; i < v.size(); ++i) {
            text += (i ? ", " : "") + f(v[i]);
        }
        line(n, text + "]");
    }
    void line(const char* name, const std::string& value) { out_ += indent_ + name + ": " + value + "\n"; }
    const std::string& indent_;
    std::string& out_;
};

} // namespace

// Uses the same test as RequiredChecker::live, so a reference reported as missing also reads
// "none" here.
std::string describe_ref(const std::weak_ptr<Object>& ref) {
    auto sp = ref.lock();
    if (!sp || !sp->alive()) {
        return "none";
    }
    if (auto* obj = dynamic_cast<SceneObject*>(sp.get())) {
        // Only a parentless object outside the scene gets the "template" prefix; a child inside a
        // template prints its path alone.
        return obj->in_scene() || obj->parent() ? obj->path() : "template " + obj->path();
    }
    if (auto* c = dynamic_cast<Component*>(sp.get())) {
        // A component attached to no object prints "?" in place of the path.
        return (c->object() ? c->object()->path() : std::string("?")) + " (" + c->type_name() + ")";
    }
    return "object";
}

// `remap` must not call copy_fields itself: the list is shared by all copies on a thread, and an
// inner call would clear it while the outer one is still reading.
void copy_fields(Component& src, Component& dst, const RefRemap& remap) {
    // Kept between copies (a copy never starts another), so a warm copy allocates only what the
    // destination's own fields need.
    thread_local std::vector<SourceField> fields;
    // Drops the last copy's entries, whose pointers may be stale, but keeps the storage.
    fields.clear();
    // Must stay alive until the destination has been visited, because it owns the enumeration
    // lists that some entries point to.
    Recorder rec(fields);
    src.visit(rec);
    Applier app(fields, remap);
    dst.visit(app);
}

std::vector<std::string> missing_required(Component& c) {
    RequiredChecker check;
    c.visit(check);
    // `missing` is a member, not a local variable, so without the move it would be copied.
    return std::move(check.missing);
}

void dump_fields(Component& c, const std::string& indent, std::string& out) {
    Dumper d(indent, out);
    c.visit(d);
}

// Works depth first and appends to `out`, never clearing it. Each level indents by two spaces: at
// depth 1 the name starts at column 2, component dashes at 4 and fields at 8. `depth` must not be
// negative, as it is cast to an unsigned size.
void dump_object(SceneObject& obj, std::string& out, int depth) {
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    out += pad + obj.name();
    // Tag, layer, rotation and scale are printed only when they differ from the defaults tested
    // here; position is always printed.
    if (obj.tag() != "Untagged") {
        out += " [tag " + obj.tag() + "]";
    }
    if (obj.layer() != 0) {
        out += " [layer " + std::to_string(obj.layer()) + "]";
    }
    if (!obj.active_self()) {
        out += " (inactive)";
    }
    const Vec3 p = obj.local_position();
    const Vec3 e = obj.local_euler();
    const Vec3 s = obj.local_scale();
    out += " pos(" + fmt_float(p.x) + ", " + fmt_float(p.y) + ", " + fmt_float(p.z) + ")";
    if (e != Vec3(0.0f)) {
        out += " rot(" + fmt_float(e.x) + ", " + fmt_float(e.y) + ", " + fmt_float(e.z) + ")";
    }
    if (s != Vec3(1.0f)) {
        out += " scale(" + fmt_float(s.x) + ", " + fmt_float(s.y) + ", " + fmt_float(s.z) + ")";
    }
    out += "\n";
    for (size_t i = 0; i < obj.component_count(); ++i) {
        Component* c = obj.component(i);
        // Disabled components are marked but still list their fields, as inactive objects do.
        out += pad + "  - " + c->type_name() + (c->enabled() ? "" : " (disabled)") + "\n";
        dump_fields(*c, pad + "      ", out);
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        dump_object(*obj.child(i), out, depth + 1);
    }
}

} // namespace engine
