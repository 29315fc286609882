// EndStartCutscene: hides the creature until the animation's last event, then fades over to play.
#include "game/cutscene/end_start_cutscene.h"

#include "engine/core/log.h"
#include "game/session/game_manager.h"

namespace game {

namespace {

constexpr float kFadeWait = 1.0f;

void set_indicators(const GameManager& session, bool on) {
    for (const auto& ref : session.BaseIndicators) {
        set_active(ref, on);
    }
}

} // namespace

void EndStartCutscene::visit(engine::FieldVisitor& v) {
    v.field("TpsPlayer", TpsPlayer, engine::Need::Required);
    v.field("TpsControl", TpsControl, engine::Need::Required);
}

void EndStartCutscene::methods(engine::MethodTable& m) {
    m.add("GameplayObjects", &EndStartCutscene::GameplayObjects);
}

void EndStartCutscene::on_first_frame() {
    set_active(TpsPlayer, false);
    if (GameManager* session = GameManager::instance.get()) {
        set_indicators(*session, false);
    } else {
        engine::log_error(describe() + ": no GameManager in the scene: its base indicators stay as they are");
    }
}

void EndStartCutscene::GameplayObjects() {
    start_routine(EnCutsceneMethod());
}

engine::Routine EndStartCutscene::EnCutsceneMethod() {
    if (GameManager* session = GameManager::instance.get()) {
        set_active(session->FadePanel, true);
    }
    co_await engine::wait(kFadeWait);

    // Hiding this object stops the sequence only at its next wait, so the hand-over below still runs.
    object()->set_active(false);
    GameManager* session = GameManager::instance.get();
    if (session) {
        set_active(session->FadePanel, false);
        set_indicators(*session, true);
    } else {
        engine::log_error(describe() +
                          ": no GameManager: the fade panel and base indicators are not restored");
    }
    set_active(TpsPlayer, true);
    set_active(TpsControl, true);
}

} // namespace game
