// The sound player: one-shot sounds at the "MusicVolume" volume.
#include "platform/character/sound_player.h"

#include "engine/core/engine.h"

namespace platform {

// Plays one-shot clips through a single audio source, reading the volume from the stored
// preferences again at each play. Other components go through play_on with just an object; a
// missing player, source or clip name simply means no sound.
void SoundPlayer::visit(engine::FieldVisitor& v) {
    v.field("source", source);
    v.field("startClip", start_clip);
}

void SoundPlayer::on_created() {
    if (!source) {
        source = get_component<engine::AudioSource>();
    }
}

void SoundPlayer::on_enabled() {
    if (source) {
        source->volume = volume();
    }
    if (!start_clip.empty()) {
        play(start_clip);
    }
}

float SoundPlayer::volume() const {
    // With nothing stored the default is 0, so sounds are silent until the setting is written.
    return static_cast<float>(engine().prefs().get_int("MusicVolume", 0));
}

void SoundPlayer::play(const std::string& clip) {
    if (!source || clip.empty()) {
        return;
    }
    source->volume = volume();
    source->play_one_shot(clip);
}

void SoundPlayer::play_on(engine::SceneObject& obj, const std::string& clip) {
    if (auto* player = obj.get_component<SoundPlayer>()) {
        player->play(clip);
    }
}

} // namespace platform
