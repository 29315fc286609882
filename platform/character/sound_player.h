// The character framework's sound player: plays a character's sounds (steps, swings, hits, shots,
// deaths) through its audio source at the volume stored under "MusicVolume".
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>

namespace platform {

class SoundPlayer : public engine::Component {
    BB_COMPONENT(SoundPlayer)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_enabled() override;

    // Plays `clip` once at the "MusicVolume" volume (read now, so a changed setting applies at once).
    void play(const std::string& clip);
    // Plays `clip` through the sound player on `obj`, if it has one.
    static void play_on(engine::SceneObject& obj, const std::string& clip);
    // The stored "MusicVolume" as a volume: 1.0 with music on, 0.0 off.
    float volume() const;

    // The audio source to play through; the object's own when unset.
    engine::Ref<engine::AudioSource> source;
    // Played once when the player is enabled (an engine hum, a spawn cry); empty: nothing.
    std::string start_clip;
};

} // namespace platform
