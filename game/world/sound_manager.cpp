// SoundManager: volume from "MusicVolume".
#include "game/world/sound_manager.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/profile/pref_keys.h"

namespace game {

// Copies the stored MusicVolume integer, converted to float but not rescaled, into the AudioSource
// on its own object; without a source it only logs a warning with the object's path.
void SoundManager::on_first_frame() {
    auto* source = get_component<engine::AudioSource>();
    if (!source) {
        engine::log_warning(describe() + ": no AudioSource on " + object()->path());
        return;
    }
    source->volume = static_cast<float>(pref::read_int(engine().prefs(), pref::MusicVolume));
}

} // namespace game
