// Constants: the player profile accessors over the preference store, and the routing of ad rewards.
#pragma once

#include "engine/core/component.h"
#include "game/profile/pref_keys.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// A component class by declaration only: it holds no per-object state, and everything but the two star
// accessors is static. Reads and writes go to the running engine's store; no write saves at once.
class Constants : public engine::Component {
    BB_COMPONENT(Constants)
public:
    static constexpr int32_t defaultCoins = pref::Coins.read_default;
    static constexpr int32_t isSound = pref::Sound.read_default;
    static constexpr std::string_view levelPref = pref::Level.prefix;
    static constexpr int32_t totalStars = 3;
    static constexpr std::string_view levelStarPrefs = pref::star.prefix;

    // Process-wide values, never stored.
    static inline bool ShowFleshEffect = true;
    static inline int32_t selectedLevel = 0;
    // Entry i is the least experience of player level i.
    static inline std::array<int32_t, 12> playerLevelExperience{0,    10,   110,   310,   500,   1000,
                                                                2000, 5000, 10000, 15000, 20000, 5000000};

    // The scenes in build order; loads go by name, not by these numbers.
    enum class Scene { Splash = 0, MainMenu = 1, Gameplay = 2 };

    // Stored coins, 100 when absent.
    static int32_t Coins();
    // Stores the value, or 0 for a negative one.
    static void Coins(int32_t value);

    // The profile sound flag: true unless a 0 is stored.
    static bool IsSound();
    static void IsSound(bool value);

    // Level 0 is always open; level n is locked while "Level"+n reads 0.
    static bool isLevelLocked(int32_t levelNum);
    // Opens the level after levelNum; false (nothing written) when it was already open.
    static bool UnlockNextLevel(int32_t levelNum);

    // Stored stars of a level, 0 when absent.
    int32_t GetLevelStars(int32_t levelNumber);
    // The stored stars of a level, with the count limited to 0..totalStars as the default; stores nothing.
    int32_t setLevelStars(int32_t levelNumber, int32_t stars);

    // True when the player level is at least xplevel.
    static bool isXpReached(int32_t xplevel);
    // The level the stored experience reaches: -1 below 0, 11 from 5000000 up.
    static int32_t playerLevel();
    // Stored experience, 10 when absent.
    static int32_t playerXP();
    // Adds to the stored experience (counting from 0, not 10, when absent).
    static void playerXP(int32_t value);

    // Turns a watched rewarded ad into its effect: "revive" revives the session's creature. Always
    // returns the game to normal speed, since the ad was watched from a panel that slowed it.
    static void RewardedAd(const std::string& _rewardType, int32_t _reward);
};

} // namespace game
