// Editor-set fields, described once per component class by its visit function. The same description
// serves scene loading and writing, template copies, required-reference checks and the inspector dump.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/types.h"

#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

class SceneObject;

enum class Need { Optional, Required };

// What a reference field may point at: a scene object, or a component of one class (or a subclass).
struct RefTarget {
    const char* type_name = "SceneObject"; // for messages and the file format
    bool is_component = false;
    bool (*accepts)(Object*) = nullptr;
};

template <class T> const RefTarget& ref_target_of();

// One reference field, type-erased.
struct RefSlot {
    std::weak_ptr<Object>* ptr = nullptr;
    const RefTarget* target = nullptr;
};

// A list of references, type-erased.
struct RefListSlot {
    void* list = nullptr;
    const RefTarget* target = nullptr;
    size_t (*size)(void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    std::weak_ptr<Object>* (*at)(void*, size_t) = nullptr;
};

// Names of an enumeration, index = underlying value.
struct EnumNames {
    const char* const* names = nullptr;
    int count = 0;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, int& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Vec2& v) = 0;
    virtual void field(const char* name, Vec3& v) = 0;
    virtual void field(const char* name, Vec4& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, std::vector<int>& v) = 0;
    virtual void field(const char* name, std::vector<float>& v) = 0;
    virtual void field(const char* name, std::vector<std::string>& v) = 0;
    virtual void field(const char* name, std::vector<Vec3>& v) = 0;
    // An enumeration stored by name in files; `value` is the underlying integer.
    virtual void enum_field(const char* name, int& value, const EnumNames& names) = 0;
    // A list of such values, stored as names; files may also hold the values as numbers, and a number
    // without a name is kept as it is. Visitors that do not care about names see a list of ints.
    virtual void enum_list_field(const char* name, std::vector<int>& values, const EnumNames& names) {
        (void)names;
        field(name, values);
    }
    virtual void ref_field(const char* name, RefSlot slot, Need need) = 0;
    virtual void ref_list_field(const char* name, RefListSlot slot, Need need) = 0;

    template <class T> void field(const char* name, Ref<T>& r, Need need = Need::Optional) {
        ref_field(name, RefSlot{&r.weak_mut(), &ref_target_of<T>()}, need);
    }
    template <class T> void field(const char* name, std::vector<Ref<T>>& list, Need need = Need::Optional) {
        RefListSlot s;
        s.list = &list;
        s.target = &ref_target_of<T>();
        s.size = [](void* l) { return static_cast<std::vector<Ref<T>>*>(l)->size(); };
        s.resize = [](void* l, size_t n) { static_cast<std::vector<Ref<T>>*>(l)->resize(n); };
        s.at = [](void* l, size_t i) { return &(*static_cast<std::vector<Ref<T>>*>(l))[i].weak_mut(); };
        ref_list_field(name, s, need);
    }
    // Enumerations: `names` lists the member names in value order.
    template <class E> void field_enum(const char* name, E& value, const char* const* names, int count) {
        int v = static_cast<int>(value);
        enum_field(name, v, EnumNames{names, count});
        value = static_cast<E>(v);
    }
    template <class E>
    void field_enum_list(const char* name, std::vector<E>& values, const char* const* names, int count) {
        std::vector<int> v(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            v[i] = static_cast<int>(values[i]);
        }
        enum_list_field(name, v, EnumNames{names, count});
        values.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            values[i] = static_cast<E>(v[i]);
        }
    }
};

// Visits nothing; subclasses override what they care about.
class NullFieldVisitor : public FieldVisitor {
public:
    void field(const char*, bool&) override {}
    void field(const char*, int&) override {}
    void field(const char*, float&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, Vec2&) override {}
    void field(const char*, Vec3&) override {}
    void field(const char*, Vec4&) override {}
    void field(const char*, Color&) override {}
    void field(const char*, std::vector<int>&) override {}
    void field(const char*, std::vector<float>&) override {}
    void field(const char*, std::vector<std::string>&) override {}
    void field(const char*, std::vector<Vec3>&) override {}
    void enum_field(const char*, int&, const EnumNames&) override {}
    void ref_field(const char*, RefSlot, Need) override {}
    void ref_list_field(const char*, RefListSlot, Need) override {}
    using FieldVisitor::field;
};

} // namespace engine
