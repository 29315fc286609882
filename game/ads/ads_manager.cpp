// AdsManager: single-instance lookup and the recorded session calls.
#include "game/ads/ads_manager.h"

#include "engine/core/engine.h"

namespace game {

BB_REGISTER_COMPONENT(AdsManager)

engine::Ref<AdsManager> AdsManager::instance;

AdsManager* AdsManager::Instance() {
    if (AdsManager* live = instance.get()) {
        return live;
    }
    instance.reset();
    // The manager never registers itself: the first lookup after it appears finds it.
    engine::Engine* e = engine::Engine::current();
    if (!e) {
        return nullptr;
    }
    for (const auto& root : e->roots()) {
        for (AdsManager* m : root->get_components_in_children<AdsManager>()) {
            if (m->is_active_and_enabled()) {
                instance = m;
                return m;
            }
        }
    }
    return nullptr;
}

void AdsManager::ShowAds() {
    ++show_ads_calls;
}

bool AdsManager::IsRewardedAd() {
    return rewarded_ready;
}

void AdsManager::LogEvent(const std::string& Information) {
    logged_events.push_back(Information);
}

} // namespace game
