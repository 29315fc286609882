// Constants: profile accessors over the preference store, and the reward routing.
#include "game/profile/constants.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/session/game_manager.h"

#include <algorithm>

namespace game {

namespace {

// Outside a running engine there is no store: reads yield their defaults and writes are dropped.
engine::PreferenceStore* store() {
    engine::Engine* e = engine::Engine::current();
    return e ? &e->prefs() : nullptr;
}

int32_t read(const pref::IntKey& key) {
    const engine::PreferenceStore* s = store();
    return s ? pref::read_int(*s, key) : key.read_default;
}

int32_t read(const pref::NumberedIntKey& key, int n) {
    const engine::PreferenceStore* s = store();
    return s ? pref::read_int(*s, key, n) : key.read_default;
}

void warn_not_stored(std::string_view key_name) {
    engine::log_warning("Constants: no running engine, \"" + std::string(key_name) + "\" not stored");
}

bool known_reward(const std::string& type) {
    static constexpr std::string_view known[] = {"revive",       "Double",       "Ammo",
                                                 "PrimaryOne",   "SecondaryOne", "PrimaryTwo",
                                                 "SecondaryTwo", "Continue",     "Cash"};
    return std::find(std::begin(known), std::end(known), type) != std::end(known);
}

} // namespace

int32_t Constants::Coins() {
    return read(pref::Coins);
}

void Constants::Coins(int32_t value) {
    if (engine::PreferenceStore* s = store()) {
        pref::write_int(*s, pref::Coins, std::max(value, 0));
    } else {
        warn_not_stored(pref::Coins.name);
    }
}

bool Constants::IsSound() {
    return read(pref::Sound) != 0;
}

void Constants::IsSound(bool value) {
    if (engine::PreferenceStore* s = store()) {
        pref::write_int(*s, pref::Sound, value ? 1 : 0);
    } else {
        warn_not_stored(pref::Sound.name);
    }
}

bool Constants::isLevelLocked(int32_t levelNum) {
    if (levelNum == 0) {
        return false;
    }
    return read(pref::Level, levelNum) == 0;
}

bool Constants::UnlockNextLevel(int32_t levelNum) {
    const int32_t next = levelNum + 1;
    if (read(pref::Level, next) != 0) {
        return false;
    }
    engine::PreferenceStore* s = store();
    if (!s) {
        warn_not_stored(pref::Level.name(next));
        return false;
    }
    pref::write_int(*s, pref::Level, next, 1);
    return true;
}

int32_t Constants::GetLevelStars(int32_t levelNumber) {
    return read(pref::star, levelNumber);
}

// Nothing in the game earns stars yet and the star keys have no writer, so this only reads: a caller
// asking to "set" three stars on a level that has one keeps the one. The count is limited to 0..3 so
// the default it returns is a valid star count.
int32_t Constants::setLevelStars(int32_t levelNumber, int32_t stars) {
    const int32_t limited = std::clamp(stars, 0, totalStars);
    const engine::PreferenceStore* s = store();
    const std::string key = pref::star.name(levelNumber);
    return s ? s->get_int(key, limited) : limited;
}

bool Constants::isXpReached(int32_t xplevel) {
    return playerLevel() >= xplevel;
}

int32_t Constants::playerLevel() {
    const int32_t xp = playerXP();
    for (size_t i = 0; i < playerLevelExperience.size(); ++i) {
        if (xp < playerLevelExperience[i]) {
            return static_cast<int32_t>(i) - 1;
        }
    }
    return static_cast<int32_t>(playerLevelExperience.size()) - 1;
}

int32_t Constants::playerXP() {
    return read(pref::playerXP);
}

void Constants::playerXP(int32_t value) {
    engine::PreferenceStore* s = store();
    if (!s) {
        warn_not_stored(pref::playerXP.name);
        return;
    }
    const int32_t current = s->get_int(std::string(pref::playerXP.name), pref::playerXP_add_default);
    pref::write_int(*s, pref::playerXP, current + value);
}

void Constants::RewardedAd(const std::string& _rewardType, int32_t _reward) {
    (void)_reward; // the amount is carried by the ad manager but no reward uses it
    if (_rewardType == "revive") {
        // Outside "Gameplay" there is no session and the revive has nothing to act on.
        if (GameManager* session = GameManager::instance.get()) {
            session->GameRevive();
        }
    }
    if (known_reward(_rewardType)) {
        engine::log("Video Complete" + _rewardType);
    }
    if (engine::Engine* e = engine::Engine::current()) {
        e->set_time_scale(1.0f);
    }
}

} // namespace game
