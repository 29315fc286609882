// Sound cues: the sound switch, structure sizes, and the click on every button.
#include "game/world/sound_cues.h"

#include "engine/audio/audio_system.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/profile/pref_keys.h"

#include <algorithm>
#include <iterator>

namespace game::cues {

// The switch is read on every call, so a change takes effect from the next cue. Any value other
// than 0 mutes.
void play(engine::Engine& engine, const std::string& clip, const engine::Vec3* position) {
    if (pref::read_int(engine.prefs(), pref::Sounds) != 0) {
        return;
    }
    engine.system<engine::audio::AudioSystem>().play_cue(clip, 1.0f, position);
}

// Goes by starting health, so a structure sounds the same however damaged it is: 80 gives
// "hit_large", 79 gives "hit_small".
void structure_hit(engine::Engine& engine, float initial_health, const engine::Vec3& position) {
    play(engine, initial_health >= kLargeStructureHealth ? "hit_large" : "hit_small", &position);
}

void install_button_clicks(engine::Engine& engine) {
    // These handlers click through the menu's or the session's click source already.
    static const char* const kClicking[] = {"MainMenu",       "SetGameQulity",     "ClickSound",
                                            "GamePause",      "GameResume",        "GameReStart",
                                            "BackToMainMenu", "ShowObjectivePanel"};
    // The listener holds the engine by reference, so the engine must outlive it.
    engine.system<engine::UiSystem>().set_press_listener([&engine](const engine::Button& b) {
        const std::string& method = b.click_handler.method;
        // Compares the whole handler name, case included. A handler that plays its own click but
        // is not in the list would sound twice.
        if (std::find(std::begin(kClicking), std::end(kClicking), method) != std::end(kClicking)) {
            return;
        }
        play(engine, "click");
    });
}

} // namespace game::cues
