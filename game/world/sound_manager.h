// SoundManager: gives the audio source on its object the stored music volume, once, before its first
// frame; later changes of the setting do not reach it.
#pragma once

#include "engine/core/component.h"

namespace game {

class SoundManager : public engine::Component {
    BB_COMPONENT(SoundManager)
public:
    void on_first_frame() override;
};

} // namespace game
