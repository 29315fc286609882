// Awaiters and handles of timed sequences; the scheduling lives in the engine.
#include "engine/core/routine.h"

#include "engine/core/engine.h"

namespace engine {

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
