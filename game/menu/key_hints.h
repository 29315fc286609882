// KeyHints: the level's key-hint line, written from the player's bindings so it says what they chose.
#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Bindings;
}

namespace game {

class KeyHints : public engine::Component {
    BB_COMPONENT(KeyHints)
public:
    void on_enabled() override;
    void on_frame() override;

    // "WASD move   J / click smash   SPACE stomp ..." for these bindings.
    static std::string line(const engine::Bindings& b);

private:
    void write();
    std::vector<int32_t> shown_;
};

} // namespace game
