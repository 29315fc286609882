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

void RoutineHandle::stop() {
    if (engine_ && engine_ == Engine::current()) {
        engine_->stop_routine(id_);
    }
    id_ = 0;
}

bool RoutineHandle::running() const { return engine_ && engine_ == Engine::current() && engine_->routine_running(id_); }

} // namespace engine
