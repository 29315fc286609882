// Awaiters and handles of timed sequences; the scheduling lives in the engine.
#include "engine/core/routine.h"

#include "engine/core/block_pool.h"
#include "engine/core/engine.h"

namespace engine {

namespace {

// Frames up to this size come from a pool per 64-byte class; bigger ones are rare and use the heap.
constexpr std::size_t kFrameClass = 64;
constexpr std::size_t kPooledFrameMax = 4096;

BlockPool* frame_pool(std::size_t size) {
    if (!BB_POOLED_COMPONENTS || size > kPooledFrameMax) {
        return nullptr;
    }
    // Never destroyed, like the component pools: a frame may be let go by a static torn down later.
    static BlockPool** pools = [] {
        auto** p = new BlockPool*[kPooledFrameMax / kFrameClass];
        for (std::size_t i = 0; i < kPooledFrameMax / kFrameClass; ++i) {
            p[i] = new BlockPool((i + 1) * kFrameClass, alignof(std::max_align_t));
        }
        return p;
    }();
    return pools[(size + kFrameClass - 1) / kFrameClass - 1];
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (BlockPool* pool = frame_pool(size)) {
        return pool->allocate();
    }
    return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (BlockPool* pool = frame_pool(size)) {
        pool->deallocate(p);
        return;
    }
    ::operator delete(p);
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    h.promise().engine->schedule_resume(h.promise().id, seconds, realtime);
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
    h.promise().engine->schedule_next_frame(h.promise().id);
}

RoutineHandle::RoutineHandle(Engine* engine, uint64_t id) : id_(id) {
    if (engine) {
        engine_ = engine->lifetime();
    }
}

Engine* RoutineHandle::live_engine() const {
    auto alive = engine_.lock();
    return alive ? *alive : nullptr;
}

void RoutineHandle::stop() {
    if (Engine* e = live_engine()) {
        e->stop_routine(id_);
    }
    id_ = 0;
}

bool RoutineHandle::running() const {
    Engine* e = live_engine();
    return e && e->routine_running(id_);
}

} // namespace engine
