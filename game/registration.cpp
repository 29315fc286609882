// The one list of the game's component classes, by subsystem, and of the libraries below it.
#include "game/registration.h"

#include "engine/components/registration.h"
#include "engine/core/component.h"
#include "engine/physics/registration.h"
#include "engine/ui/registration.h"
#include "game/ads/ads_manager.h"
#include "game/cutscene/disperse_player.h"
#include "game/cutscene/end_start_cutscene.h"
#include "game/cutscene/intro_skip.h"
#include "game/cutscene/start_cutscene.h"
#include "game/cutscene/timeline.h"
#include "game/cutscene/tw_regular.h"
#include "game/desktop/flying_player_controller.h"
#include "game/desktop/player_controller.h"
#include "game/desktop/player_mouse_look.h"
#include "game/desktop/wasd.h"
#include "game/menu/drag_window.h"
#include "game/menu/key_hints.h"
#include "game/menu/main_menu_manager.h"
#include "game/menu/settings_pages.h"
#include "game/menu/ui_customization.h"
#include "game/profile/constants.h"
#include "game/session/game_manager.h"
#include "game/world/dis_able_trees.h"
#include "game/world/explod_object.h"
#include "game/world/fade_occluder.h"
#include "game/world/health_picker.h"
#include "game/world/low_health_warning.h"
#include "game/world/play_effect.h"
#include "game/world/red_zone.h"
#include "game/world/sound_manager.h"
#include "game/world/stomp_damage.h"
#include "game/world/tree_grow.h"
#include "game/world/zumo_deactivate_by_time.h"
#include "platform/character/registration.h"
#include "platform/dissolve/registration.h"
#include "platform/fragmentation/registration.h"
#include "platform/map_overlay/registration.h"
#include "platform/touch/registration.h"

namespace game {

// Each add names one class by type, so the registry learns of a game component only through a line
// here; including its header alone adds nothing. A new component therefore needs both its include
// above and an add in its subsystem's group. The groups follow the directories under game/, and
// within a group the classes stand in alphabetical order.
void register_game_components(engine::ComponentRegistry& registry) {
    // ads
    registry.add<AdsManager>();
    // cutscene
    registry.add<DispersePlayer>();
    registry.add<EndStartCutscene>();
    registry.add<IntroSkip>();
    registry.add<StartCutscene>();
    registry.add<Timeline>();
    registry.add<TW_Regular>();
    // desktop
    registry.add<FlyingPlayerController>();
    registry.add<PlayerController>();
    registry.add<PlayerMouseLook>();
    registry.add<WASD>();
    // menu
    registry.add<DragWindow>();
    registry.add<KeyHints>();
    // The class name carries an underscore that its header, main_menu_manager.h, does not show.
    registry.add<MainMenu_Manager>();
    registry.add<SettingsPages>();
    registry.add<UICustomization>();
    // profile
    registry.add<Constants>();
    // session
    registry.add<GameManager>();
    // world
    registry.add<DisAbleTrees>();
    registry.add<ExplodObject>();
    registry.add<FadeOccluder>();
    // The revive in GameManager looks this one up through HealthPicker::instance and points it at
    // the new creature, skipping that step when there is none.
    registry.add<HealthPicker>();
    registry.add<LowHealthWarning>();
    registry.add<PlayEffect>();
    registry.add<RedZone>();
    registry.add<SoundManager>();
    registry.add<StompDamage>();
    registry.add<TreeGrow>();
    // Declared in zumo_deactivate_by_time.h; the underscore is part of the class name.
    registry.add<Zumo_DeactivateByTime>();
}

// Works from the lowest layer up: engine, then platform, then game. It already calls
// register_game_components, so a caller that ran both would add the game's classes twice.
void register_all_components(engine::ComponentRegistry& registry) {
    engine::register_state_components(registry);
    engine::register_physics_components(registry);
    engine::register_ui_components(registry);
    // The game's own list does not cover the platform classes its templates rely on: a revive
    // looks for a CharacterMotor and a CharacterHealth on the new creature's root, and for a
    // DissolveEffect beside them.
    platform::register_character_components(registry);
    platform::register_dissolve_components(registry);
    platform::register_fragmentation_components(registry);
    platform::register_map_overlay_components(registry);
    platform::register_touch_components(registry);
    register_game_components(registry);
}

} // namespace game
