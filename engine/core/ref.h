// Object, the common base of scene objects and components, and Ref<T>, the weak handle gameplay code holds.
#pragma once

#include "engine/core/assert.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

// Everything a Ref can point at. An object is alive from creation until the engine removes it.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A process-wide id, never reused: deferred work targets ids, not pointers.
    uint64_t id() const { return id_; }
    // False once the engine has removed it; Refs to it read empty from then on.
    bool alive() const { return alive_; }

protected:
    friend class Engine;
    friend class SceneObject;
    void mark_removed() { alive_ = false; }

private:
    uint64_t id_ = 0;
    bool alive_ = true;
};

// A weak handle: reads empty once its target is removed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            ptr_ = std::static_pointer_cast<Object>(static_cast<Object*>(target)->shared_from_this());
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>> Ref(const Ref<U>& other) {
        ptr_ = other.weak();
    }

    // The target, or nullptr when unset or removed.
    T* get() const {
        Object* o = raw();
        return o ? static_cast<T*>(o) : nullptr;
    }
    // Only on a set reference: an empty one is a programmer mistake, caught in debug builds.
    T* operator->() const {
        T* t = get();
        BB_ASSERT(t != nullptr, "empty Ref dereferenced");
        return t;
    }
    T& operator*() const {
        T* t = get();
        BB_ASSERT(t != nullptr, "empty Ref dereferenced");
        return *t;
    }
    explicit operator bool() const { return raw() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    void reset() { ptr_.reset(); }
    const std::weak_ptr<Object>& weak() const { return ptr_; }
    std::weak_ptr<Object>& weak_mut() { return ptr_; }

private:
    Object* raw() const {
        // The engine owns every live object until the end of the frame that removes it, so the raw
        // pointer stays valid after the lock is dropped.
        auto sp = ptr_.lock();
        return (sp && sp->alive()) ? sp.get() : nullptr;
    }
    std::weak_ptr<Object> ptr_;
};

} // namespace engine
