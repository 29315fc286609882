// AdsManager: the ad manager the game reaches through Instance(). This is its first cut: the lookup and
// the three calls the session makes, recording what they were asked so tests can drive them; the two
// ad networks, consent and the ad formats are built on this class in place.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>
#include <vector>

namespace game {

class AdsManager : public engine::Component {
    BB_COMPONENT(AdsManager)
public:
    // The live manager, found in the loaded scenes on first use; none when no scene holds one, and every
    // caller then skips its ad step.
    static AdsManager* Instance();

    // Flow-point interstitial; returns at once.
    void ShowAds();
    // A rewarded ad can be shown now.
    bool IsRewardedAd();
    // Analytics entry point.
    void LogEvent(const std::string& Information);

    // Recorded calls, and the readiness IsRewardedAd reports until the networks answer it.
    int show_ads_calls = 0;
    bool rewarded_ready = false;
    std::vector<std::string> logged_events;

private:
    static engine::Ref<AdsManager> instance;
};

} // namespace game
